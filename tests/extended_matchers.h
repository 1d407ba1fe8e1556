// Compares number values by their bits, printed in hex (and in decimal where
// the host's long double holds them) on failure; writes test values exactly
// from doubles; and, where the host's long double holds every 80-bit value,
// moves values between it and Extended for the oracles.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "number_text/extended.h"

// The host's long double holds every finite 80-bit value exactly where it is
// the x87 format itself (x86) or IEEE binary128 (64-bit ARM, RISC-V, s390x);
// there the tests use it as their oracle. 32-bit ARM's long double is a
// double, POWER's a pair of doubles: there the tests that need it are left out.
#if defined(__x86_64__) || defined(__i386__)
#define MMMIL_HOST_LONG_DOUBLE_IS_X87 1
#define MMMIL_HOST_LONG_DOUBLE_HOLDS_EXTENDED 1
#elif LDBL_MANT_DIG == 113
#define MMMIL_HOST_LONG_DOUBLE_HOLDS_EXTENDED 1
#endif

namespace number_text {

// The exact value of a double (IEEE binary64 on every target), from its bits.
constexpr Extended FromDouble(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto sign = static_cast<std::uint16_t>((bits >> 63) != 0 ? Extended::kSignBit : 0);
  const auto field = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (field == 0x7FF) {  // infinity, or a NaN as the x87 makes it
    return {static_cast<std::uint16_t>(sign | 0x7FFF),
            fraction == 0 ? Extended::kIntegerBit : 0xC000000000000000};
  }
  if (field == 0 && fraction == 0) return {sign, 0};
  // value = significand * 2^(exponent - 63), significand's top bit set.
  std::uint64_t significand = Extended::kIntegerBit | (fraction << 11);
  int exponent = field - 1023;
  if (field == 0) {  // subnormal: fraction * 2^-1074
    const int shift = std::countl_zero(fraction);
    significand = fraction << shift;
    exponent = -1074 + 63 - shift;
  }
  return {static_cast<std::uint16_t>(sign | (exponent + Extended::kExponentBias)), significand};
}

#ifdef MMMIL_HOST_LONG_DOUBLE_HOLDS_EXTENDED
#ifdef MMMIL_HOST_LONG_DOUBLE_IS_X87
// A long double in memory is the x87's image of the value.
inline Extended HostBits(long double value) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof value);
  return Extended::FromImage(bytes);
}

inline long double HostValue(Extended bits) {
  unsigned char bytes[sizeof(long double)] = {};
  bits.ToImage(bytes);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}
#else
// The 80-bit pattern of a binary128 value: rounded to 64 significant bits,
// ties to even, on the 80-bit grid, which is exact for every value with at
// most 64 significant bits in the 80-bit range.
inline Extended HostBits(long double value) {
  const auto sign = static_cast<std::uint16_t>(std::signbit(value) ? Extended::kSignBit : 0);
  if (std::isnan(value)) return {static_cast<std::uint16_t>(sign | 0x7FFF), 0xC000000000000000};
  if (std::isinf(value)) return {static_cast<std::uint16_t>(sign | 0x7FFF), Extended::kIntegerBit};
  if (value == 0) return {sign, 0};
  value = std::fabs(value);
  int exponent = 0;
  const long double fraction = std::frexp(value, &exponent);  // in [0.5, 1)
  int biased = exponent - 1 + Extended::kExponentBias;
  // Units of the last place: 2^(exponent - 64), or 2^-16445 below the normal range.
  const long double units =
      std::nearbyint(biased >= 1 ? std::ldexp(fraction, 64) : std::ldexp(value, 16445));
  if (biased < 1) {
    const auto significand = static_cast<std::uint64_t>(units);
    return {static_cast<std::uint16_t>(sign | ((significand >> 63) != 0 ? 1 : 0)), significand};
  }
  std::uint64_t significand;
  if (units == std::ldexp(1.0L, 64)) {
    significand = Extended::kIntegerBit;
    ++biased;
  } else {
    significand = static_cast<std::uint64_t>(units);
  }
  if (biased >= 0x7FFF) return {static_cast<std::uint16_t>(sign | 0x7FFF), Extended::kIntegerBit};
  return {static_cast<std::uint16_t>(sign | biased), significand};
}

// The binary128 value of a finite pattern: exact.
inline long double HostValue(Extended bits) {
  const int exponent = bits.ZeroExponent() ? 1 - 16383 - 63 : bits.BiasedExponent() - 16383 - 63;
  const long double magnitude = std::ldexp(static_cast<long double>(bits.significand()), exponent);
  return bits.Negative() ? -magnitude : magnitude;
}
#endif
#endif  // MMMIL_HOST_LONG_DOUBLE_HOLDS_EXTENDED

inline std::string Describe(Extended value) {
  char text[96];
#ifdef MMMIL_HOST_LONG_DOUBLE_HOLDS_EXTENDED
  std::snprintf(text, sizeof text, "%04X %016llX (%.21Lg)", value.sign_exponent(),
                static_cast<unsigned long long>(value.significand()), HostValue(value));
#else
  std::snprintf(text, sizeof text, "%04X %016llX", value.sign_exponent(),
                static_cast<unsigned long long>(value.significand()));
#endif
  return text;
}

inline testing::AssertionResult SameBits(Extended actual, Extended expected) {
  if (actual == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "got " << Describe(actual) << ", want " << Describe(expected);
}

}  // namespace number_text
