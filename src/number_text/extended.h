// The 80-bit extended number value: the one place that knows its bit layout.
//
// A number value is a sign bit, a 15-bit exponent field (bias 16383; all ones
// for infinities and NaNs, 0 for zeros and subnormal values) and a 64-bit
// significand whose top bit is the explicit integer bit. On x86-64 with GCC or
// Clang, and on mingw-w64, `long double` is exactly this format held in the
// x87 unit; the build refuses any other `long double`.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::numeric_limits<long double>::min_exponent == -16381,
              "mmmil computes in the x87 80-bit extended format: long double must have a "
              "64-bit significand and a 15-bit exponent (x86-64 GCC, Clang or mingw-w64; "
              "MSVC's 64-bit long double would give other values)");

namespace number_text {

struct Extended {
  static constexpr std::uint16_t kSignBit = 0x8000;
  static constexpr std::uint16_t kExponentMask = 0x7FFF;
  static constexpr int kExponentBias = 16383;
  static constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

  std::uint16_t sign_exponent = 0;  // sign bit, then the 15-bit biased exponent
  std::uint64_t significand = 0;    // explicit integer bit at the top

  static Extended Of(long double value) {
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &value, sizeof value);
    Extended e;
    std::memcpy(&e.significand, bytes, 8);  // little endian: significand first
    std::memcpy(&e.sign_exponent, bytes + 8, 2);
    return e;
  }

  long double Value() const {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &sign_exponent, 2);
    long double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }

  bool Negative() const { return (sign_exponent & kSignBit) != 0; }
  int BiasedExponent() const { return sign_exponent & kExponentMask; }
  // An exponent field of 0 marks the zeros and the subnormal values.
  bool ZeroExponent() const { return BiasedExponent() == 0; }
  bool Infinity() const {
    return BiasedExponent() == kExponentMask && significand == kIntegerBit;
  }
  bool NaN() const {
    return BiasedExponent() == kExponentMask && (significand & kIntegerBit) != 0 &&
           significand != kIntegerBit;
  }

  friend bool operator==(const Extended&, const Extended&) = default;
};

}  // namespace number_text
