#include "number_text/soft_extended.h"

#include <cstdint>

#include "number_text/wide_integer.h"

namespace number_text::detail {
namespace {

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
constexpr int kBias = Extended::kExponentBias;
constexpr int kInfiniteExponent = Extended::kExponentMask;
// The exponent of the unit of a subnormal significand: 2^(1 - 16383 - 63).
constexpr int kSubnormalUnitExponent = 1 - kBias - 63;

constexpr Extended kDefaultNaN = {0xFFFF, 0xC000000000000000};

std::uint16_t SignWord(bool negative) { return negative ? Extended::kSignBit : 0; }

Extended Zero(bool negative) { return {SignWord(negative), 0}; }

Extended Infinity(bool negative) {
  return {static_cast<std::uint16_t>(SignWord(negative) | kInfiniteExponent), kTopBit};
}

// An operand as a sign and significand * 2^exponent, the significand's top
// bit set (zero: significand 0).
struct Unpacked {
  bool negative;
  std::uint64_t significand;
  int exponent;
};

Unpacked Unpack(Extended x) {
  const bool negative = x.Negative();
  std::uint64_t significand = x.significand;
  // A subnormal pattern, also with its integer bit set, has the unit of
  // biased exponent 1.
  int exponent = x.ZeroExponent() ? kSubnormalUnitExponent : x.BiasedExponent() - kBias - 63;
  if (significand == 0) return {negative, 0, 0};
  const int shift = LeadingZeros(significand);
  return {negative, significand << shift, exponent - shift};
}

// Encodings that the x87 rejects as operands: an exponent field other than 0
// with the integer bit clear (unnormals, pseudo-infinities, pseudo-NaNs).
bool Unsupported(Extended x) { return !x.ZeroExponent() && (x.significand & kTopBit) == 0; }

bool IsNaN(Extended x) {
  return x.BiasedExponent() == kInfiniteExponent && x.significand != kTopBit;
}

// The NaN that an operation with a NaN operand gives, made quiet: of two, a
// quiet one before a signalling one, else the one with the larger significand,
// and of equal significands the positive one.
Extended PropagateNaN(Extended x, Extended y) {
  Extended nan = IsNaN(x) ? x : y;
  if (IsNaN(x) && IsNaN(y)) {
    const bool x_quiet = (x.significand & kQuietBit) != 0;
    const bool y_quiet = (y.significand & kQuietBit) != 0;
    if (x_quiet != y_quiet) {
      nan = x_quiet ? x : y;
    } else {
      const bool y_first =
          y.significand > x.significand || (y.significand == x.significand && !y.Negative());
      nan = y_first ? y : x;
    }
  }
  nan.significand |= kQuietBit;
  return nan;
}

// The value (high + low / 2^64 + sticky) * 2^exponent, high's top bit set and
// sticky standing for a non-zero rest below low, rounded to 64 bits, ties to
// even, into the 80-bit format: subnormal or zero below the normal range,
// infinity above it.
Extended Round(bool negative, std::uint64_t high, std::uint64_t low, bool sticky, int exponent) {
  int biased = exponent + 63 + kBias;
  if (biased <= 0) {
    // Below the normal range: shifted right onto the subnormal grid by
    // 1 - biased places. `below` holds the bits that fall out, the half first.
    const int shift = 1 - biased;
    std::uint64_t below;
    if (shift < 64) {
      sticky = sticky || low != 0;
      below = high << (64 - shift);
      high >>= shift;
    } else if (shift == 64) {
      sticky = sticky || low != 0;
      below = high;
      high = 0;
    } else {  // less than half of the smallest subnormal value, and not zero
      sticky = true;
      below = 0;
      high = 0;
    }
    if (below > kTopBit || (below == kTopBit && (sticky || (high & 1) != 0))) ++high;
    // Rounded up to 2^63 it is the smallest normal value, biased exponent 1.
    const int field = (high & kTopBit) != 0 ? 1 : 0;
    return {static_cast<std::uint16_t>(SignWord(negative) | field), high};
  }
  const bool up = low > kTopBit || (low == kTopBit && (sticky || (high & 1) != 0));
  if (up && ++high == 0) {
    high = kTopBit;
    ++biased;
  }
  if (biased >= kInfiniteExponent) return Infinity(negative);
  return {static_cast<std::uint16_t>(SignWord(negative) | biased), high};
}

}  // namespace

Extended SoftMultiply(Extended x, Extended y) {
  if (Unsupported(x) || Unsupported(y)) return kDefaultNaN;
  if (IsNaN(x) || IsNaN(y)) return PropagateNaN(x, y);
  const bool negative = x.Negative() != y.Negative();
  const bool x_infinite = x.BiasedExponent() == kInfiniteExponent;
  const bool y_infinite = y.BiasedExponent() == kInfiniteExponent;
  const bool x_zero = x.ZeroExponent() && x.significand == 0;
  const bool y_zero = y.ZeroExponent() && y.significand == 0;
  if (x_infinite || y_infinite) return x_zero || y_zero ? kDefaultNaN : Infinity(negative);
  if (x_zero || y_zero) return Zero(negative);

  const Unpacked a = Unpack(x);
  const Unpacked b = Unpack(y);
  // The product of two significands in [2^63, 2^64) lies in [2^126, 2^128).
  Uint128 product = Multiply(a.significand, b.significand);
  int exponent = a.exponent + b.exponent + 64;
  if ((product.high & kTopBit) == 0) {
    product = ShiftLeft(product, 1);
    --exponent;
  }
  return Round(negative, product.high, product.low, false, exponent);
}

Extended SoftDivide(Extended x, Extended y) {
  if (Unsupported(x) || Unsupported(y)) return kDefaultNaN;
  if (IsNaN(x) || IsNaN(y)) return PropagateNaN(x, y);
  const bool negative = x.Negative() != y.Negative();
  const bool x_infinite = x.BiasedExponent() == kInfiniteExponent;
  const bool y_infinite = y.BiasedExponent() == kInfiniteExponent;
  const bool x_zero = x.ZeroExponent() && x.significand == 0;
  const bool y_zero = y.ZeroExponent() && y.significand == 0;
  if (x_infinite) return y_infinite ? kDefaultNaN : Infinity(negative);
  if (y_infinite) return Zero(negative);
  if (y_zero) return x_zero ? kDefaultNaN : Infinity(negative);
  if (x_zero) return Zero(negative);

  const Unpacked a = Unpack(x);
  const Unpacked b = Unpack(y);
  // The quotient of a * 2^64 (or a * 2^63 where a >= b) by b lies in
  // [2^63, 2^64); the remainder r decides the rounding: 2r against b is the
  // part below the unit against a half.
  Uint128 numerator{a.significand, 0};
  int exponent = a.exponent - b.exponent - 64;
  if (a.significand >= b.significand) {
    numerator = ShiftRight(numerator, 1);
    ++exponent;
  }
  std::uint64_t remainder = 0;
  const std::uint64_t quotient = Divide(numerator, b.significand, &remainder);
  // Below the unit: exactly half, more or less than half, or nothing.
  const std::uint64_t other_part = b.significand - remainder;
  std::uint64_t low = 0;
  if (remainder != 0)
    low = remainder == other_part ? kTopBit : remainder > other_part ? kTopBit | 1 : 1;
  return Round(negative, quotient, low, false, exponent);
}

Extended SoftRoundToInteger(Extended x) {
  if (Unsupported(x)) return kDefaultNaN;
  if (IsNaN(x)) return PropagateNaN(x, x);
  if (x.BiasedExponent() == kInfiniteExponent) return x;
  const int e = x.BiasedExponent() - kBias;  // the value lies in [2^e, 2^(e+1))
  if (e >= 63 || (x.ZeroExponent() && x.significand == 0)) return x;
  const bool negative = x.Negative();
  if (e < -1 || x.ZeroExponent()) return Zero(negative);  // below 1/2
  // Units of the last place are 2^(e - 63): drop 63 - e bits, 1 to 64 of them.
  const int dropped = 63 - e;
  std::uint64_t whole;
  std::uint64_t rest;
  if (dropped == 64) {
    whole = 0;
    rest = x.significand;
  } else {
    whole = x.significand >> dropped;
    rest = x.significand << (64 - dropped);
  }
  if (rest > kTopBit || (rest == kTopBit && (whole & 1) != 0)) ++whole;
  if (whole == 0) return Zero(negative);
  const int shift = LeadingZeros(whole);
  return {static_cast<std::uint16_t>(SignWord(negative) | (63 - shift + kBias)), whole << shift};
}

}  // namespace number_text::detail
