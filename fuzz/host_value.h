// The fuzz targets check number_text against the x87 unit of the machine they
// run on (x86). These move values between Extended and the host's x87 long
// double by the value's x87 memory image (Extended::ToImage, FromImage), so
// that no conversion can change a bit.
#pragma once

#include <cstring>

#include "number_text/extended.h"

inline long double HostValue(number_text::Extended value) {
  unsigned char image[sizeof(long double)] = {};
  value.ToImage(image);
  long double host = 0;
  std::memcpy(&host, image, sizeof host);
  return host;
}

inline number_text::Extended LibraryValue(long double value) {
  unsigned char image[sizeof(long double)];
  std::memcpy(image, &value, sizeof value);
  return number_text::Extended::FromImage(image);
}
