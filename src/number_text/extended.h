// The 80-bit extended number value: the one place that knows its bit layout.
//
// A number value is a sign bit, a 15-bit exponent field (bias 16383; all ones
// for infinities and NaNs, 0 for zeros and subnormal values) and a 64-bit
// significand whose top bit is the explicit integer bit.
//
// Number is the type that holds a number value. On the x87 path (x86-64 and
// 32-bit x86 with GCC or Clang, and mingw-w64) it is `long double`, which is
// exactly this format held in the x87 unit, and the path refuses any other
// `long double`. On the software path (MMMIL_SOFT_EXTENDED, chosen by the
// build where `long double` is another format) it is a class that holds the
// pattern, and number_text computes on it in integers (soft_extended.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#ifndef MMMIL_SOFT_EXTENDED
static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::numeric_limits<long double>::min_exponent == -16381,
              "mmmil computes in the x87 80-bit extended format: long double must have a "
              "64-bit significand and a 15-bit exponent (x86-64 GCC, Clang or mingw-w64; "
              "MSVC's 64-bit long double would give other values)");
#endif

namespace number_text {

#ifdef MMMIL_SOFT_EXTENDED
#define MMMIL_SOFT_CONSTEXPR constexpr
class Number;
#else
#define MMMIL_SOFT_CONSTEXPR
using Number = long double;
#endif

struct Extended {
  static constexpr std::uint16_t kSignBit = 0x8000;
  static constexpr std::uint16_t kExponentMask = 0x7FFF;
  static constexpr int kExponentBias = 16383;
  static constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

  std::uint16_t sign_exponent = 0;  // sign bit, then the 15-bit biased exponent
  std::uint64_t significand = 0;    // explicit integer bit at the top

  static MMMIL_SOFT_CONSTEXPR Extended Of(Number value);
  MMMIL_SOFT_CONSTEXPR Number Value() const;

  bool Negative() const { return (sign_exponent & kSignBit) != 0; }
  int BiasedExponent() const { return sign_exponent & kExponentMask; }
  // An exponent field of 0 marks the zeros and the subnormal values.
  bool ZeroExponent() const { return BiasedExponent() == 0; }
  bool Infinity() const { return BiasedExponent() == kExponentMask && significand == kIntegerBit; }
  bool NaN() const {
    return BiasedExponent() == kExponentMask && (significand & kIntegerBit) != 0 &&
           significand != kIntegerBit;
  }

  friend constexpr bool operator==(const Extended&, const Extended&) = default;
};

#ifdef MMMIL_SOFT_EXTENDED
// A number value as its pattern. Only Extended reads and writes it; every
// operation on it is number_text's.
class Number {
 public:
  constexpr Number() = default;

 private:
  friend struct Extended;
  Extended bits_;
};

constexpr Extended Extended::Of(Number value) { return value.bits_; }

constexpr Number Extended::Value() const {
  Number value;
  value.bits_ = *this;
  return value;
}
#else
inline Extended Extended::Of(long double value) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof value);
  Extended e;
  std::memcpy(&e.significand, bytes, 8);  // little endian: significand first
  std::memcpy(&e.sign_exponent, bytes + 8, 2);
  return e;
}

inline long double Extended::Value() const {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &sign_exponent, 2);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}
#endif

}  // namespace number_text
