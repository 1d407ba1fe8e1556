// A positive number value held in integers, for the arithmetic of reading and
// rendering that must not touch the floating-point unit (whose exception flags
// cost far more to put back than the arithmetic itself).
//
// The value is significand * 2^exponent with the significand's top bit set.
// Every operation rounds exactly as the 80-bit unit does, to nearest, ties to
// even, at 64 significant bits, but the exponent is unbounded: a result beyond
// the 80-bit range is the caller's to detect (UnbiasedExponent() > 16383).
#pragma once

#include <cstdint>

#include "number_text/extended.h"
#include "number_text/wide_integer.h"

namespace number_text::detail {

struct BinaryValue {
  std::uint64_t significand = 0;  // top bit set
  int exponent = 0;

  // e of the 1.x form: the value lies in [2^e, 2^(e+1)).
  int UnbiasedExponent() const { return exponent + 63; }
};

// significand plus one unit when the part below it (rest, out of a unit of
// 2 * half) is more than half, or exactly half and the significand odd.
inline bool RoundsUp(std::uint64_t significand, std::uint64_t rest, std::uint64_t half) {
  return rest > half || (rest == half && (significand & 1) != 0);
}

// x * 2^exponent, x != 0, rounded to 64 significant bits.
inline BinaryValue Round(Uint128 x, int exponent) {
  const std::uint64_t high = x.high;
  const std::uint64_t low = x.low;
  if (high == 0) {
    const int shift = LeadingZeros(low);
    return {low << shift, exponent - shift};
  }
  const int dropped = 64 - LeadingZeros(high);  // 1 to 64 bits below the significand
  std::uint64_t significand;
  std::uint64_t rest;
  std::uint64_t half;
  if (dropped == 64) {
    significand = high;
    rest = low;
    half = std::uint64_t{1} << 63;
  } else {
    significand = (high << (64 - dropped)) | (low >> dropped);
    rest = low & ((std::uint64_t{1} << dropped) - 1);
    half = std::uint64_t{1} << (dropped - 1);
  }
  exponent += dropped;
  if (RoundsUp(significand, rest, half) && ++significand == 0) {
    significand = std::uint64_t{1} << 63;  // carried out of 64 bits: the next power of two
    ++exponent;
  }
  return {significand, exponent};
}

// The exact value of an integer x != 0.
inline BinaryValue FromInteger(std::uint64_t x) {
  const int shift = LeadingZeros(x);
  return {x << shift, -shift};
}

// The exact value of a normal, positive x.
inline BinaryValue FromExtended(Extended x) {
  return {x.significand, x.BiasedExponent() - Extended::kExponentBias - 63};
}

// a * b, rounded.
inline BinaryValue Multiply(BinaryValue a, BinaryValue b) {
  return Round(detail::Multiply(a.significand, b.significand), a.exponent + b.exponent);
}

// The 80-bit value of v with the given sign; v must lie in the normal range.
inline Extended ToExtended(BinaryValue v, bool negative) {
  const int biased = v.UnbiasedExponent() + Extended::kExponentBias;
  return {static_cast<std::uint16_t>((negative ? Extended::kSignBit : 0) | biased), v.significand};
}

// v rounded to an integer, ties to even; v must be below 2^64.
inline std::uint64_t RoundToInteger(BinaryValue v) {
  if (v.exponent >= 0) return v.significand << v.exponent;
  if (v.exponent < -64) return 0;  // below 1/2
  const int shift = -v.exponent;
  std::uint64_t whole;
  std::uint64_t rest;
  std::uint64_t half;
  if (shift == 64) {
    whole = 0;
    rest = v.significand;
    half = std::uint64_t{1} << 63;
  } else {
    whole = v.significand >> shift;
    rest = v.significand & ((std::uint64_t{1} << shift) - 1);
    half = std::uint64_t{1} << (shift - 1);
  }
  return whole + (RoundsUp(whole, rest, half) ? 1 : 0);
}

}  // namespace number_text::detail
