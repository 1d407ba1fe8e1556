// The 80-bit extended number value, the value type of number_text: the one
// place that knows its bit layout.
//
// A number value is a sign bit, a 15-bit exponent field (bias 16383; all ones
// for infinities and NaNs, 0 for zeros and subnormal values) and a 64-bit
// significand whose top bit is the explicit integer bit: the x87's extended
// format, which number_text computes in with integer arithmetic on every
// processor (arithmetic.h). Extended holds the pattern and says what it is;
// every operation on it is number_text's.
#pragma once

#include <cstdint>

namespace number_text {

class Extended {
 public:
  static constexpr std::uint16_t kSignBit = 0x8000;
  static constexpr std::uint16_t kExponentMask = 0x7FFF;
  static constexpr int kExponentBias = 16383;
  static constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
  // The bytes of the x87's memory image of a value (ToImage).
  static constexpr int kImageSize = 10;

  // Positive zero.
  constexpr Extended() = default;
  // The value of a pattern: the sign and exponent word, then the significand.
  constexpr Extended(std::uint16_t sign_exponent, std::uint64_t significand)
      : sign_exponent_(sign_exponent), significand_(significand) {}

  constexpr std::uint16_t sign_exponent() const { return sign_exponent_; }
  constexpr std::uint64_t significand() const { return significand_; }

  constexpr bool Negative() const { return (sign_exponent_ & kSignBit) != 0; }
  constexpr int BiasedExponent() const { return sign_exponent_ & kExponentMask; }
  // An exponent field of 0 marks the zeros and the subnormal values.
  constexpr bool ZeroExponent() const { return BiasedExponent() == 0; }
  constexpr bool Zero() const { return ZeroExponent() && significand_ == 0; }
  // Exponent field all ones: the infinities, the NaNs and encodings that no
  // arithmetic produces.
  constexpr bool MaximalExponent() const { return BiasedExponent() == kExponentMask; }
  constexpr bool Infinity() const { return MaximalExponent() && significand_ == kIntegerBit; }
  constexpr bool NaN() const {
    return MaximalExponent() && (significand_ & kIntegerBit) != 0 && significand_ != kIntegerBit;
  }
  // A zero, a subnormal or a normal value: what the x87 takes as a finite
  // operand. Not an infinity or a NaN, and not an encoding with a non-zero
  // exponent field and the integer bit clear, which no arithmetic produces.
  constexpr bool Finite() const {
    return ZeroExponent() || (!MaximalExponent() && (significand_ & kIntegerBit) != 0);
  }

  constexpr Extended WithSign(bool negative) const {
    return {
        static_cast<std::uint16_t>((sign_exponent_ & kExponentMask) | (negative ? kSignBit : 0)),
        significand_};
  }
  constexpr Extended Magnitude() const { return WithSign(false); }
  constexpr Extended Negated() const { return WithSign(!Negative()); }

  // The value's memory image on the x87: the significand, lowest byte first,
  // then the sign and exponent word, lower byte first. The byte order is
  // written out, so that the image is the same on every processor.
  constexpr void ToImage(unsigned char* bytes) const {
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(significand_ >> (8 * i));
    bytes[8] = static_cast<unsigned char>(sign_exponent_);
    bytes[9] = static_cast<unsigned char>(sign_exponent_ >> 8);
  }
  static constexpr Extended FromImage(const unsigned char* bytes) {
    std::uint64_t significand = 0;
    for (int i = 7; i >= 0; --i) significand = (significand << 8) | bytes[i];
    return {static_cast<std::uint16_t>(bytes[8] | (bytes[9] << 8)), significand};
  }

  friend constexpr bool operator==(const Extended&, const Extended&) = default;

 private:
  std::uint16_t sign_exponent_ = 0;  // sign bit, then the 15-bit biased exponent
  std::uint64_t significand_ = 0;    // explicit integer bit at the top
};

}  // namespace number_text
