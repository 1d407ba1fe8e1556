/*
 * Checks a text-to-number reader bit for bit, both through TryReadNumber, which returns an error
 * code and fills a value, and through ReadNumber, which throws. Short texts sit in one table that
 * is respelled for two separators and walked twice: once against the expected error and value,
 * once with a minus sign put in front. Long texts have their own tests, because some limits depend
 * on the digit count. The remaining tests cover exception messages and NUL characters inside a
 * text. Expected values are 80-bit patterns, so a wrong last bit or a wrong sign of zero is a
 * failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extended_matchers.h"
#include "number_text/number_text.h"

namespace number_text {
namespace {

// Rows are written with '#' for the decimal separator under test and '~' for
// the other point character, and run under both "," and ".".
struct ReadCase {
  const char* reason;
  std::string text;
  ReadError error;  // kNone: accepted with the value below
  // Sign and exponent come first, then the 64-bit significand with its integer bit written out:
  // 1.0 would be {0x3FFF, 0x8000000000000000}. Rejected rows leave this zero, and it is not
  // compared for them.
  Extended value;
};

ReadCase Accepts(const char* reason, std::string text, Extended value) {
  return {reason, std::move(text), ReadError::kNone, value};
}
// For values that a double holds exactly, such as -0.5 or 1000. The row for 0.1 cannot come this
// way: a double has 53 significant bits, too few for the 64-bit pattern expected there.
ReadCase Accepts(const char* reason, std::string text, double value) {
  return Accepts(reason, std::move(text), FromDouble(value));
}
ReadCase Rejects(const char* reason, std::string text, ReadError error) {
  return {reason, std::move(text), error, {}};
}

// With ',' as separator the row "1~000#5" becomes "1.000,5"; with '.' it becomes "1,000.5". Other
// characters pass through unchanged.
std::string Spell(const std::string& text, char separator) {
  const char other = separator == ',' ? '.' : ',';
  std::string spelled = text;
  for (char& c : spelled) {
    if (c == '#')
      c = separator;
    else if (c == '~')
      c = other;
  }
  return spelled;
}

const std::vector<ReadCase>& Cases() {
  using E = ReadError;
  // Built on the first call, then shared by both table tests under both separators. The rows stay
  // in their '#' and '~' form, so each test must spell its own copy of the text.
  static const std::vector<ReadCase> cases = {
      // These texts read as their nearest 80-bit value.
      Accepts("seed", "2#54", {0x4000, 0xA28F5C28F5C28F5C}),
      Accepts("factor", "0#0254", {0x3FF9, 0xD013A92A30553261}),
      Accepts("inch", "25#4", {0x4003, 0xCB33333333333333}),
      Accepts("tenth rounds up", "0#1", {0x3FFB, 0xCCCCCCCCCCCCCCCD}),
      Accepts("negative fraction", "-0#5", -0.5),
      Accepts("blanks at both ends", " 12 ", 12.0),
      Accepts("plus sign", "+7", 7.0),
      Accepts("leading zeros", "007", 7.0),
      Accepts("no integer digits", "#5", 0.5),
      Accepts("no fraction digits", "5#", 5.0),
      Accepts("separator alone is zero", "#", 0.0),
      Accepts("signed separator is negative zero", "-#", -0.0),
      Accepts("minus zero", "-0", -0.0),
      Accepts("exponent", "1e3", 1000.0),
      Accepts("exponent letter alone means 0", "1E", 1.0),
      Accepts("exponent sign alone means 0", "1E+", 1.0),
      Accepts("negative exponent sign alone", "1E-", 1.0),
      Accepts("fraction and exponent", "2#5E-3", {0x3FF6, 0xA3D70A3D70A3D70A}),
      Accepts("blanks, sign, lower-case exponent", "  -12#5e-3  ", {0xBFF8, 0xCCCCCCCCCCCCCCCD}),
      Accepts("exponent with leading zeros", "1E0004932", {0x7FFE, 0xD72CB2A95C7EF6CD}),
      // Here the reading rule gives another value than the nearest one.
      Accepts("23 digits: the accumulation rounds", "12345678901234567890123",
              {0x4048, 0xA750AD939D9C5091}),
      Accepts("1E33: the factor 10^33 is rounded, not the result", "1E33",
              {0x406C, 0xC5371912364CE306}),
      Accepts("1E-30: divided by a rounded 10^30", "1E-30", {0x3F9B, 0xA2425FF75E14FC31}),
      Accepts("21 digits of pi", "3#14159265358979323846", {0x4000, 0xC90FDAA22168C234}),
      // These reach the ends of the range.
      Accepts("largest power of ten", "1E4932", {0x7FFE, 0xD72CB2A95C7EF6CD}),
      Accepts("three units below the largest value", "1#18973149535723176502E4932",
              {0x7FFE, 0xFFFFFFFFFFFFFFFC}),
      Rejects("overflow", "1#2E4932", E::kOverflow),
      Rejects("overflow with a valid exponent", "1E4999", E::kOverflow),
      Accepts("subnormal", "1E-4950", {0x0000, 0x0000000000000003}),
      Accepts("underflow to zero", "1E-4999", 0.0),
      Accepts("underflow to negative zero", "-1E-4999", -0.0),
      Accepts("zero with the largest exponent", "0E4999", 0.0),
      Rejects("exponent 5000", "1E5000", E::kExponentTooLarge),
      Rejects("exponent 5000 on zero", "0E5000", E::kExponentTooLarge),
      Rejects("exponent 5000 after leading zeros", "1E-0005000", E::kExponentTooLarge),
      // These texts break the syntax, each with the reason it is rejected for.
      Rejects("the other point character", "2~54", E::kUnexpectedChar),
      Rejects("thousands separator", "1~000", E::kUnexpectedChar),
      Rejects("thousands separator with the separator", "1~000#5", E::kUnexpectedChar),
      Rejects("blank as thousands separator", "1 000", E::kUnexpectedChar),
      Rejects("unit after the number", "12#5 mm", E::kUnexpectedChar),
      Rejects("letters after digits", "12a", E::kUnexpectedChar),
      Rejects("minus alone", "-", E::kNoMantissa),
      Rejects("plus alone", "+", E::kNoMantissa),
      Rejects("empty text", "", E::kNoMantissa),
      Rejects("blanks only", "   ", E::kNoMantissa),
      Rejects("exponent without mantissa", "E3", E::kNoMantissa),
      Rejects("tab before", "\t5", E::kNoMantissa),
      Rejects("tab after", "5\t", E::kUnexpectedChar),
      Rejects("no-break space before",
              "\xA0"
              "5",
              E::kNoMantissa),
      Rejects("no-break space after", "5\xA0", E::kUnexpectedChar),
      Rejects("second separator", "1#5#5", E::kUnexpectedChar),
      Rejects("trailing separator", "1#5#", E::kUnexpectedChar),
      Rejects("separator after the exponent", "1E5#", E::kUnexpectedChar),
      Rejects("second exponent", "5e5e5", E::kUnexpectedChar),
      Rejects("two signs", "++5", E::kNoMantissa),
      Rejects("blank after the sign", "- 5", E::kNoMantissa),
      Rejects("blank before the exponent", "5 E5", E::kUnexpectedChar),
      Rejects("blank inside the exponent", "5E 5", E::kUnexpectedChar),
  };
  return cases;
}

class ReadNumberTable : public testing::TestWithParam<char> {};

TEST_P(ReadNumberTable, EveryRow) {
  const char separator = GetParam();
  for (const ReadCase& row : Cases()) {
    const std::string text = Spell(row.text, separator);
    SCOPED_TRACE(testing::Message() << row.reason << ": '" << text << "'");
    Extended value{};
    const ReadError error = TryReadNumber(text, separator, &value);
    // Not fatal, so one bad row does not hide the rows after it.
    EXPECT_EQ(error, row.error);
    // The value is compared only if the row expects acceptance and the read accepted; a wrong
    // error code has already been reported.
    if (row.error == ReadError::kNone && error == ReadError::kNone) {
      EXPECT_TRUE(SameBits(value, row.value));
    }
  }
}

// A sign negates exactly: "-" before an unsigned accepted text gives the
// negated bits, zero included.
TEST_P(ReadNumberTable, MinusNegatesExactly) {
  const char separator = GetParam();
  for (const ReadCase& row : Cases()) {
    // Rejected rows have no value to negate.
    if (row.error != ReadError::kNone) continue;
    std::string text = Spell(row.text, separator);
    // An accepted row holds at least one character other than a blank, so a position is found and
    // the index into the text below stays valid.
    const std::size_t start = text.find_first_not_of(' ');
    // A second sign would make the text invalid, as in "++5".
    if (text[start] == '-' || text[start] == '+') continue;
    // The minus goes behind the leading blanks, since a blank after the sign is rejected: " 12 "
    // has to become " -12 ", not "- 12 ".
    text.insert(start, 1, '-');
    SCOPED_TRACE(text);
    Extended value{};
    ASSERT_EQ(TryReadNumber(text, separator, &value), ReadError::kNone);
    EXPECT_TRUE(SameBits(value, row.value.Negated()));
  }
}

INSTANTIATE_TEST_SUITE_P(Separators, ReadNumberTable, testing::Values(',', '.'),
                         [](const testing::TestParamInfo<char>& info) {
                           // Test name suffixes may hold only letters, digits and underscores, so
                           // the separator itself cannot serve as the name.
                           return info.param == ',' ? std::string("Comma") : std::string("Point");
                         });

// Long digit strings try the accumulation, the 5120 scale limit and the point
// where A overflows.
struct LongCase {
  const char* reason;
  // Written with a real '.', because these rows do not go through Spell.
  std::string text;
  ReadError error;
  Extended value;  // when accepted
};

TEST(ReadNumberLongTexts, AccumulationAndScaleLimits) {
  const std::string z4000(4000, '0');
  // The scale is the exponent minus the count of fraction digits. With 120 zeros after the point
  // and E-4999 it is -5119, and one more zero makes it -5120. In the first two rows A is 10^4932,
  // which still fits, and then 10^4933, which exceeds the largest value of about 1.19E4932.
  const std::vector<LongCase> cases = {
      {"1, separator, 4932 zeros: exactly 1", "1." + std::string(4932, '0'), ReadError::kNone,
       FromDouble(1.0)},
      {"4933 zeros: A overflows", "1." + std::string(4933, '0'), ReadError::kOverflow, {}},
      {"5000 zeros then 1: zero", "0." + std::string(5000, '0') + "1", ReadError::kNone,
       FromDouble(0.0)},
      {"10^4000 / 10^4000 is not 1", "1" + z4000 + "E-4000", ReadError::kNone,
       Extended{0x3FFE, 0xFFFFFFFFFFFFFFFB}},
      // 10^4120 / 10^5119 through the tables: about 1e-999, not zero (the
      // bits are those of the x87 path before the integer arithmetic).
      {"scale -5119 still divides", "1" + z4000 + "." + std::string(120, '0') + "E-4999",
       ReadError::kNone, Extended{0x3308, 0xA82D35EAD2C5997F}},
      {"scale -5120 is zero, whatever A", "1" + z4000 + "." + std::string(121, '0') + "E-4999",
       ReadError::kNone, FromDouble(0.0)},
      {"negative zero beyond the scale limit",
       "-1" + z4000 + "." + std::string(130, '0') + "E-4999", ReadError::kNone, FromDouble(-0.0)},
  };
  for (const LongCase& row : cases) {
    SCOPED_TRACE(row.reason);
    Extended value{};
    // Fatal, unlike the check in the table test: the first row with a wrong error code ends this
    // test.
    ASSERT_EQ(TryReadNumber(row.text, '.', &value), row.error);
    if (row.error == ReadError::kNone) {
      EXPECT_TRUE(SameBits(value, row.value));
    }
  }
}

TEST(ReadNumberLongTexts, MillionCharacterTexts) {
  const std::string million(1'000'000, '1');
  Extended value{};
  EXPECT_EQ(TryReadNumber(million, '.', &value), ReadError::kOverflow);
  // The digits alone overflow, yet the stray letter decides the error: bad syntax takes precedence
  // over overflow.
  EXPECT_EQ(TryReadNumber(million + "x", '.', &value), ReadError::kUnexpectedChar);
  EXPECT_EQ(TryReadNumber(std::string(1'000'000, 'x'), '.', &value), ReadError::kNoMantissa);
  EXPECT_EQ(TryReadNumber(std::string(1'000'000, ' ') + "5", '.', &value), ReadError::kNone);
  EXPECT_TRUE(SameBits(value, FromDouble(5.0)));
  // Leading zeros keep the accumulated number at zero, so their count cannot cause an overflow.
  EXPECT_EQ(TryReadNumber(std::string(1'000'000, '0') + "7", '.', &value), ReadError::kNone);
  EXPECT_TRUE(SameBits(value, FromDouble(7.0)));
  // The number written is below 1, but its digits are accumulated as an integer before scaling,
  // and that integer overflows.
  EXPECT_EQ(TryReadNumber("." + std::string(1'000'000, '9'), '.', &value), ReadError::kOverflow);
}

TEST(ReadNumberErrors, MessageQuotesTheTextAsPassed) {
  // These texts fail for different reasons, no mantissa or an unexpected character, yet share one
  // wording. The blanks around the second text must survive in the message.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "'' is not a valid floating point value"},
      {" 12,5 mm ", "' 12,5 mm ' is not a valid floating point value"},
      {"mil hiba!", "'mil hiba!' is not a valid floating point value"},
  };
  for (const auto& [text, message] : cases) {
    try {
      ReadNumber(text, '.');
      // Reached only if the read did not throw.
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const EConvertError& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

TEST(ReadNumberErrors, ThrowingReadAgreesWithTryRead) {
  EXPECT_TRUE(SameBits(ReadNumber("2.54", '.'), Extended{0x4000, 0xA28F5C28F5C28F5C}));
  // The same text as above: under ',' the point is an unexpected character.
  EXPECT_THROW(ReadNumber("2.54", ','), EConvertError);
  // A type derived from Exception passes here too.
  EXPECT_THROW(ReadNumber("1E5000", '.'), Exception);
}

// A NUL is never the separator: it ends the text.
TEST(ReadNumberErrors, NulSeparatorTakesNothing) {
  Extended value{};
  EXPECT_EQ(TryReadNumber("15", '\0', &value), ReadError::kNone);
  EXPECT_TRUE(SameBits(value, FromDouble(15.0)));
  EXPECT_EQ(TryReadNumber("1.5", '\0', &value), ReadError::kUnexpectedChar);
  // The explicit length keeps the characters behind the NUL in the view. The literal is split
  // because "\05" would be read as one octal escape. The result must be 1, neither 1.5 nor 15.
  EXPECT_EQ(TryReadNumber(std::string_view("1\0"
                                           "5",
                                           3),
                          '\0', &value),
            ReadError::kNone);
  EXPECT_TRUE(SameBits(value, FromDouble(1.0)));
  EXPECT_EQ(TryReadNumber("1234567890123456789012.5", '\0', &value), ReadError::kUnexpectedChar);
  EXPECT_EQ(TryReadNumber(std::string_view("12345678901234567890\0"
                                           "5",
                                           22),
                          '\0', &value),
            ReadError::kNone);
  // 12345678901234567890 is below 2^64, so it fits the significand exactly: 0xAB54A98CEB1F0AD2 is
  // that integer, and the exponent is 0x3FFF + 63 = 0x403E.
  EXPECT_TRUE(SameBits(value, Extended{0x403E, 0xAB54A98CEB1F0AD2}));
}

// Texts of more than 19 characters take another scan: the same rules there.
TEST(ReadNumberErrors, LongTextsFollowTheSameRules) {
  Extended value{};
  EXPECT_EQ(TryReadNumber(std::string(25, ' '), '.', &value), ReadError::kNoMantissa);
  EXPECT_EQ(TryReadNumber(std::string(25, ' ') + "-", '.', &value), ReadError::kNoMantissa);
  EXPECT_EQ(TryReadNumber(std::string_view("12345678901234567890\0x", 22), '.', &value),
            ReadError::kNone);
  EXPECT_TRUE(SameBits(value, Extended{0x403E, 0xAB54A98CEB1F0AD2}));
  // Blanks may stand between the digits and the NUL, and the x behind it is ignored. The last
  // check has the same digits and blanks without a NUL, and there the x is rejected.
  EXPECT_EQ(TryReadNumber(std::string_view("12345678901234567890   \0x", 25), '.', &value),
            ReadError::kNone);
  EXPECT_TRUE(SameBits(value, Extended{0x403E, 0xAB54A98CEB1F0AD2}));
  EXPECT_EQ(TryReadNumber("12345678901234567890   x", '.', &value), ReadError::kUnexpectedChar);
}

TEST(ReadNumberErrors, NulEndsTheText) {
  Extended value{};
  // Length 4 takes in the NUL and the x; built from the bare literal, the view would stop at "12"
  // and test nothing about the NUL.
  EXPECT_EQ(TryReadNumber(std::string_view("12\0x", 4), '.', &value), ReadError::kNone);
  EXPECT_TRUE(SameBits(value, FromDouble(12.0)));
  // With the NUL first, no digit is seen, so the error is the same as for an empty text.
  EXPECT_EQ(TryReadNumber(std::string_view("\0"
                                           "5",
                                           2),
                          '.', &value),
            ReadError::kNoMantissa);
}

}  // namespace
}  // namespace number_text
