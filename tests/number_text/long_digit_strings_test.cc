// Digit strings of more than 19 digits, where A is accumulated on past the
// first 19 digits: any number of leading zeros, which keep A exact for longer,
// the separator anywhere among the digits, and the blanks, the sign and the
// exponent around them. The exponent cancels the fraction digits, so that
// the value is A itself, which the oracle here recomputes in 128-bit integers
// (the compiler's own, or the tests' class on 32-bit targets): A := A * 10,
// then + d, each rounded to 64 significant bits, ties to even. It shares no
// code with number_text.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "extended_matchers.h"
#include "number_text/number_text.h"
#include "number_text/oracle_uint128.h"

namespace number_text {
namespace {

using u128 = oracle::Uint128;

int BitLength(u128 x) {
  int length = 0;
  for (; x != 0; x >>= 1) ++length;
  return length;
}

// x rounded to 64 significant bits, ties to even.
u128 RoundTo64Bits(u128 x) {
  const int dropped = BitLength(x) - 64;
  if (dropped <= 0) return x;
  u128 kept = x >> dropped;
  const u128 rest = x - (kept << dropped);
  const u128 half = u128{1} << (dropped - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  return kept << dropped;
}

// The rounded accumulation of digits, at most 37 of them past the leading
// zeros, so that 10 * A stays below 10^38 < 2^127.
u128 Accumulate(const std::string& digits) {
  u128 a = 0;
  for (const char c : digits)
    a = RoundTo64Bits(RoundTo64Bits(a * 10) + u128(static_cast<std::uint64_t>(c - '0')));
  return a;
}

// The 80-bit pattern of an integer with at most 64 significant bits.
Extended PatternOf(u128 a, bool negative) {
  const std::uint16_t sign = negative ? Extended::kSignBit : 0;
  if (a == 0) return {sign, 0};
  const int length = BitLength(a);
  const auto significand =
      static_cast<std::uint64_t>(length >= 64 ? a >> (length - 64) : a << (64 - length));
  return {static_cast<std::uint16_t>(sign | (length - 1 + Extended::kExponentBias)), significand};
}

struct Shape {
  const char* reason;
  int leading_zeros;
  int significant;  // the first of them not 0
  int integer_digits;
};

// Each shape puts the 19th digit, where the syntax stage stops gathering the
// mantissa, somewhere else.
constexpr Shape kShapes[] = {
    {"20 integer digits", 0, 20, 20},
    {"25 integer digits", 0, 25, 25},
    {"27 integer digits: eight past the 19th end the text", 0, 27, 27},
    {"35 integer digits: sixteen past the 19th", 0, 35, 35},
    {"19 integer digits and a fraction", 0, 25, 19},
    {"18 integer digits and a fraction", 0, 25, 18},
    {"the 19th digit right after the separator", 0, 30, 18},
    {"only fraction digits", 0, 25, 0},
    {"one integer digit and 36 decimals", 0, 37, 1},
    {"19 zeros first: A is still zero after them", 19, 20, 10},
    {"7 zeros first: 12 digits of A after 19", 7, 30, 20},
    {"8 zeros first", 8, 30, 3},
    {"40 zeros first", 40, 37, 41},
    {"zeros only", 30, 0, 12},
};

std::string Digits(std::mt19937_64& random, int leading_zeros, int significant) {
  std::string digits(static_cast<std::size_t>(leading_zeros), '0');
  for (int i = 0; i < significant; ++i) {
    digits += static_cast<char>('0' + (i == 0 ? 1 + random() % 9 : random() % 10));
  }
  return digits;
}

// The text of the digits with the separator after integer_digits of them and
// an exponent that cancels the fraction digits; blanks and a sign around.
std::string TextOf(const std::string& digits, int integer_digits, char separator,
                   const std::string& sign, const std::string& blanks) {
  const auto split = static_cast<std::size_t>(integer_digits);
  std::string text = blanks;
  text += sign;
  text.append(digits, 0, split);
  if (split < digits.size()) {
    text += separator;
    text.append(digits, split);
    text += 'e';
    text += std::to_string(digits.size() - split);
  }
  text += blanks;
  return text;
}

void ExpectAccumulated(const std::string& text, const std::string& digits, bool negative,
                       char separator) {
  SCOPED_TRACE(testing::Message() << "'" << text << "'");
  const Extended expected = PatternOf(Accumulate(digits), negative);
  Extended value{};
  ASSERT_EQ(TryReadNumber(text, separator, &value), ReadError::kNone);
  EXPECT_TRUE(SameBits(value, expected));
}

TEST(LongDigitStrings, ShapesAroundTheNineteenthDigit) {
  std::mt19937_64 random(0x5EED0101);
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.reason);
    for (int i = 0; i < 20; ++i) {
      const std::string digits = Digits(random, shape.leading_zeros, shape.significant);
      const bool negative = i % 2 == 1;
      ExpectAccumulated(TextOf(digits, shape.integer_digits, '.', negative ? "-" : "",
                               std::string(static_cast<std::size_t>(i % 3), ' ')),
                        digits, negative, '.');
    }
  }
}

TEST(LongDigitStrings, RandomShapes) {
  std::mt19937_64 random(0x5EED0102);
  for (int i = 0; i < 4000; ++i) {
    const int leading_zeros = static_cast<int>(random() % 46);
    const int minimum = leading_zeros >= 20 ? 0 : 20 - leading_zeros;
    const int significant = minimum + static_cast<int>(random() % (38 - minimum));
    const std::string digits = Digits(random, leading_zeros, significant);
    const int integer_digits = static_cast<int>(random() % (digits.size() + 1));
    const int sign = static_cast<int>(random() % 3);  // none, "+", "-"
    const char separator = random() % 2 == 0 ? '.' : ',';
    const std::string text = TextOf(digits, integer_digits, separator,
                                    sign == 0   ? ""
                                    : sign == 1 ? "+"
                                                : "-",
                                    std::string(static_cast<std::size_t>(random() % 3), ' '));
    ExpectAccumulated(text, digits, sign == 2, separator);
  }
}

// A text of exactly 19 characters holds at most 19 digits, one more
// character as many as 20: the texts either side of that length, with every
// digit a 9, which carries through every rounding.
TEST(LongDigitStrings, NinesAroundNineteenCharacters) {
  for (std::size_t length = 17; length <= 22; ++length) {
    const std::string digits(length, '9');
    ExpectAccumulated(digits, digits, false, '.');
    ExpectAccumulated(TextOf(digits, static_cast<int>(length), '.', "-", ""), digits, true, '.');
    ExpectAccumulated(TextOf(digits, 3, '.', "", ""), digits, false, '.');
  }
}

// A stays a plain integer up to 2^64 - 1 = 18446744073709551615; the next
// step from 1844674407370955161 is the first that leaves 64 bits.
TEST(LongDigitStrings, AroundTwoToThe64) {
  for (const std::string digits :
       {"18446744073709551615", "18446744073709551616", "18446744073709551617",
        "18446744073709551619", "184467440737095516150", "0018446744073709551616",
        "18446744073709551605", "1844674407370955162"}) {
    ExpectAccumulated(digits, digits, false, '.');
    ExpectAccumulated(TextOf(digits, 0, '.', "", ""), digits, false, '.');
  }
}

}  // namespace
}  // namespace number_text
