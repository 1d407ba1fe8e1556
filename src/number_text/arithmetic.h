// The arithmetic of number_text, in integers only: the operations that the
// number rules are made of, each giving the bits that the x87 gives under its
// default control word 0x037F (all faults masked, 64-bit precision, round to
// nearest, ties to even). Reading, rendering and conversion all compute with
// these, on every processor.
//
// Every result is rounded once, by Round: to 64 significant bits, ties to
// even, with gradual underflow (a result below the normal range is rounded
// on the grid of the subnormal values, biased exponent 0 and no integer bit,
// and one that rounds up to the smallest normal value becomes it), and
// infinity for a result beyond the largest finite value, which is how a
// caller sees an overflow.
//
// No floating-point type is used, so nothing here depends on a
// floating-point unit or its settings, and no exception flag is raised.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "number_text/extended.h"
#include "number_text/wide_integer.h"

namespace number_text::detail {

// Half of the unit of the last bit kept, in a rest counted in units of 2^-64
// of it (RoundsUp).
inline constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
inline constexpr int kInfiniteExponent = Extended::kExponentMask;

// A positive value held exactly: significand * 2^exponent, the significand's
// top bit set. The exponent is not bounded by the format's.
struct Unpacked {
  std::uint64_t significand;
  int exponent;
};

// The exact value of a finite, non-zero x, without its sign. A subnormal
// pattern, also one with its integer bit set, has the unit of biased
// exponent 1, as the x87 reads it.
inline Unpacked Unpack(Extended x) {
  if (!x.ZeroExponent())
    return {x.significand(), x.BiasedExponent() - Extended::kExponentBias - 63};
  const int shift = LeadingZeros(x.significand());
  return {x.significand() << shift, 1 - Extended::kExponentBias - 63 - shift};
}

inline Extended Infinity(bool negative) {
  return Extended(Extended::kExponentMask, Extended::kIntegerBit).WithSign(negative);
}

// Whether a part kept with `rest` below it rounds up to the next unit, to
// nearest, ties to even: rest counts the part below in units of 2^-64 of the
// kept unit, and sticky stands for a non-zero part below rest.
constexpr bool RoundsUp(std::uint64_t kept, std::uint64_t rest, bool sticky) {
  return rest > kHalf || (rest == kHalf && (sticky || (kept & 1) != 0));
}

// The one rounding to the format: the value (high + low / 2^64) * 2^exponent,
// where high's top bit is set, with the sign, rounded to nearest, ties to
// even, at 64 significant bits: on the subnormal grid below the normal range,
// infinity beyond it.
inline Extended Round(bool negative, std::uint64_t high, std::uint64_t low, int exponent) {
  int biased = exponent + 63 + Extended::kExponentBias;  // the value lies in [2^e, 2^(e + 1))
  if (biased <= 0) [[unlikely]] {
    // Below the normal range: shifted right onto the subnormal grid, whose
    // unit is that of biased exponent 1, by 1 - biased places.
    const int places = 1 - biased;
    const bool sticky = low != 0;  // a non-zero part below the new rest
    if (places < 64) {
      low = high << (64 - places);
      high >>= places;
    } else {  // 64 places: the unit's half or more; more: less than half
      low = places == 64 ? high : 0;
      high = 0;
    }
    if (RoundsUp(high, low, sticky)) ++high;
    // Rounded up to 2^63 it is the smallest normal value, biased exponent 1.
    return Extended(static_cast<std::uint16_t>(high >> 63), high).WithSign(negative);
  }
  if (RoundsUp(high, low, false) && ++high == 0) {  // up from all ones: the next power of two
    high = Extended::kIntegerBit;
    ++biased;
  }
  if (biased >= kInfiniteExponent) [[unlikely]]
    return Infinity(negative);
  return Extended(static_cast<std::uint16_t>(biased), high).WithSign(negative);
}

// The exact value of an integer.
inline Extended FromInteger(std::uint64_t n) {
  if (n == 0) return {};
  const int shift = LeadingZeros(n);
  return {static_cast<std::uint16_t>(Extended::kExponentBias + 63 - shift), n << shift};
}

// x * y, rounded, for a finite or infinite x and a positive normal y: a zero
// or an infinity stays itself.
inline Extended Multiply(Extended x, Extended y) {
  if (x.Zero() || x.MaximalExponent()) return x;
  const Unpacked a = Unpack(x);
  const Unpacked b = Unpack(y);
  // The product of two significands in [2^63, 2^64) lies in [2^126, 2^128).
  const Uint128 product = Multiply(a.significand, b.significand);
  const int exponent = a.exponent + b.exponent + 64;
  if ((product.high & Extended::kIntegerBit) == 0) {
    return Round(x.Negative(), (product.high << 1) | (product.low >> 63), product.low << 1,
                 exponent - 1);
  }
  return Round(x.Negative(), product.high, product.low, exponent);
}

// A positive normal divisor with the reciprocal of its significand, which
// Divide divides by.
struct Divisor {
  constexpr explicit Divisor(Extended y) : value(y), reciprocal(Reciprocal(y.significand())) {}
  Extended value;
  std::uint64_t reciprocal;
};

// The divisors of an array of positive normal values.
template <std::size_t kSize, std::size_t... kIndex>
constexpr std::array<Divisor, kSize> DivisorsOf(const Extended (&values)[kSize],
                                                std::index_sequence<kIndex...>) {
  return {Divisor(values[kIndex])...};
}
template <std::size_t kSize>
constexpr std::array<Divisor, kSize> DivisorsOf(const Extended (&values)[kSize]) {
  return DivisorsOf(values, std::make_index_sequence<kSize>());
}

// x / y, rounded, for a finite x: a zero stays itself.
inline Extended Divide(Extended x, const Divisor& y) {
  if (x.Zero()) return x;
  const Unpacked a = Unpack(x);
  const Unpacked b = Unpack(y.value);
  // The quotient of a * 2^64 (or a * 2^63 where a >= b) by b lies in
  // [2^63, 2^64), so it keeps every bit of the result; the remainder r says
  // what lies below its last bit: nothing, less than half (2r < b) or more
  // than half, written as a word below the quotient's that rounds the same
  // way. It is never exactly half: q + 1/2 = a * 2^64 / b (or 2^63) would
  // need 2^64 to divide b.
  Uint128 numerator{a.significand, 0};
  int exponent = a.exponent - b.exponent - 64;
  if (a.significand >= b.significand) {
    numerator = {a.significand >> 1, a.significand << 63};
    ++exponent;
  }
  std::uint64_t remainder = 0;
  const std::uint64_t quotient =
      DivideByReciprocal(numerator, b.significand, y.reciprocal, &remainder);
  std::uint64_t below = 0;
  if (remainder != 0) below = remainder > b.significand - remainder ? kHalf | 1 : 1;
  return Round(x.Negative(), quotient, below, exponent);
}

// x rounded to an integer, ties to even, as the x87's frndint gives it, for
// a positive x below 2^64.
inline std::uint64_t RoundToInteger(Extended x) {
  const int e = x.BiasedExponent() - Extended::kExponentBias;  // x lies in [2^e, 2^(e + 1))
  if (e >= 63) return x.significand();
  if (e < -1) return 0;  // below 1/2, zeros and subnormal values included
  // The units of the last place are 2^(e - 63): 63 - e bits, 1 to 64 of them,
  // lie below the integer's unit.
  const int dropped = 63 - e;
  const std::uint64_t whole = dropped == 64 ? 0 : x.significand() >> dropped;
  const std::uint64_t rest = x.significand() << (64 - dropped);  // dropped == 64: no shift
  return whole + (RoundsUp(whole, rest, false) ? 1 : 0);
}

}  // namespace number_text::detail
