// The fuzz targets check the library against the x87 unit of the machine they
// run on, whichever arithmetic the library was built with. These move values
// between the library's number type and the host's x87 long double by their
// 80-bit pattern, so that no conversion can change a bit.
#pragma once

#include <cstring>

#include "number_text/number_text.h"

inline long double HostValue(number_text::Extended bits) {
  long double value = 0;
  std::memcpy(&value, &bits.significand, 8);
  std::memcpy(reinterpret_cast<char*>(&value) + 8, &bits.sign_exponent, 2);
  return value;
}

inline long double HostValue(number_text::Number value) {
  return HostValue(number_text::Extended::Of(value));
}

inline number_text::Number LibraryValue(long double value) {
  number_text::Extended bits;
  std::memcpy(&bits.significand, &value, 8);
  std::memcpy(&bits.sign_exponent, reinterpret_cast<const char*>(&value) + 8, 2);
  return bits.Value();
}
