// Compares number values by their bits, printed in hex and decimal on
// failure, and writes test values as host long double literals on every path.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "number_text/extended.h"

namespace number_text {

#if defined(__x86_64__) || defined(__i386__)
#define MMMIL_HOST_LONG_DOUBLE_IS_X87 1
#endif

// The 80-bit pattern of a host long double. Where long double is the x87
// format these are its bits; elsewhere (a 128-bit long double) the value is
// rounded to 64 significant bits, ties to even, on the 80-bit grid, which is
// exact for every value with at most 64 significant bits in the 80-bit range.
inline Extended HostBits(long double value) {
#ifdef MMMIL_HOST_LONG_DOUBLE_IS_X87
  Extended bits;
  std::memcpy(&bits.significand, &value, 8);
  std::memcpy(&bits.sign_exponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
  return bits;
#else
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
#endif
}

// The host long double of a finite pattern: exact, since the host's long
// double holds every 80-bit value.
inline long double HostValue(Extended bits) {
#ifdef MMMIL_HOST_LONG_DOUBLE_IS_X87
  long double value = 0;
  std::memcpy(&value, &bits.significand, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&value) + 8, &bits.sign_exponent, 2);
  return value;
#else
  const int exponent = bits.ZeroExponent() ? 1 - 16383 - 63 : bits.BiasedExponent() - 16383 - 63;
  const long double magnitude = std::ldexp(static_cast<long double>(bits.significand), exponent);
  return bits.Negative() ? -magnitude : magnitude;
#endif
}

// A test value written as a host long double, as a number value.
inline Number FromLongDouble(long double value) { return HostBits(value).Value(); }
inline long double ToLongDouble(Number value) { return HostValue(Extended::Of(value)); }

inline std::string Describe(Number value) {
  const Extended bits = Extended::Of(value);
  char text[96];
  std::snprintf(text, sizeof text, "%04X %016llX (%.21Lg)", bits.sign_exponent,
                static_cast<unsigned long long>(bits.significand), HostValue(bits));
  return text;
}

inline testing::AssertionResult SameBits(Number actual, Extended expected) {
  if (Extended::Of(actual) == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "got " << Describe(actual) << ", want " << Describe(expected.Value());
}

inline testing::AssertionResult SameBits(Number actual, long double expected) {
  return SameBits(actual, HostBits(expected));
}

}  // namespace number_text
