// Compares number values by their bits, and prints them in hex and decimal on
// failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "number_text/extended.h"

namespace number_text {

inline std::string Describe(long double value) {
  const Extended bits = Extended::Of(value);
  char text[96];
  std::snprintf(text, sizeof text, "%04X %016llX (%.21Lg)", bits.sign_exponent,
                static_cast<unsigned long long>(bits.significand), value);
  return text;
}

inline testing::AssertionResult SameBits(long double actual, Extended expected) {
  if (Extended::Of(actual) == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "got " << Describe(actual) << ", want "
                                     << Describe(expected.Value());
}

inline testing::AssertionResult SameBits(long double actual, long double expected) {
  return SameBits(actual, Extended::Of(expected));
}

}  // namespace number_text
