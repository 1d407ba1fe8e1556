#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "extended_matchers.h"
#include "number_text/number_text.h"

namespace number_text {
namespace {

struct RenderCase {
  const char* reason;
  Extended value;
  const char* text;  // under a "." separator; under "," every "." reads ","
  // The decimal whose nearest 80-bit value is value, where one was written.
  const char* nearest_of = nullptr;
};

std::string WithSeparator(std::string text, char separator) {
  for (char& c : text) {
    if (c == '.') c = separator;
  }
  return text;
}

// The largest finite number value.
constexpr Extended kLargest{0x7FFE, 0xFFFFFFFFFFFFFFFF};

const std::vector<RenderCase>& Cases() {
  static const std::vector<RenderCase> cases = {
      // The picture shows no grouping and no leading zero, and always two decimals.
      {"integer", FromDouble(100.0), "100.00"},
      {"5 mm in mils", {0x4006, 0xC4D9B366CD9B366D}, "196.85"},
      {"no grouping", {0x4013, 0x96B43F20C49BA5E3}, "1234567.89", "1234567.891"},
      {"no leading zero", FromDouble(0.5), ".50"},
      {"leading zero decimal", {0x3FFA, 0xCCCCCCCCCCCCCCCD}, ".05", "0.05"},
      {"the factor", {0x3FF9, 0xD013A92A30553261}, ".03", "0.0254"},
      {"-12.5", FromDouble(-12.5), "-12.50"},
      // Rounding to zero drops the sign.
      {"zero", FromDouble(0.0), ".00"},
      {"negative zero", FromDouble(-0.0), ".00"},
      {"denormal", {0x0000, 0x0000000000000003}, ".00"},
      {"negative largest denormal", {0x8000, 0x7FFFFFFFFFFFFFFF}, ".00"},
      {"0.004", {0x3FF7, 0x83126E978D4FDF3B}, ".00", "0.004"},
      {"-0.004", {0xBFF7, 0x83126E978D4FDF3B}, ".00", "-0.004"},
      {"nearest 10^-300", {0x3C1A, 0xAB70FE17C79AC6CA}, ".00", "1e-300"},
      // The second decimal rounds half away from zero on the 18-digit form.
      {"0.005 just below the tie", {0x3FF7, 0xA3D70A3D70A3D70A}, ".01", "0.005"},
      {"-0.005", {0xBFF7, 0xA3D70A3D70A3D70A}, "-.01", "-0.005"},
      {"exact tie", FromDouble(0.125), ".13"},
      {"exact negative tie", FromDouble(-0.125), "-.13"},
      {"2.675 is 2.67499..96 but its 18 digits end in 5",
       {0x4000, 0xAB33333333333333},
       "2.68",
       "2.675"},
      {"1.005", {0x3FFF, 0x80A3D70A3D70A3D7}, "1.01", "1.005"},
      {"12345.675", {0x400C, 0xC0E6B33333333333}, "12345.68", "12345.675"},
      {"carry into a new integer digit", {0x4002, 0x9FEB851EB851EB85}, "10.00", "9.995"},
      {"18 digits below the tie", {0x3FFE, 0xFEB851EB851EB83F}, ".99", "0.994999999999999999"},
      {"19th digit rounds the form up to the tie",
       {0x3FFE, 0xFEB851EB851EB850},
       "1.00",
       "0.9949999999999999999"},
      {"carry to 10^15",
       {0x4030, 0xE35FA9319FFFFFAE},
       "1000000000000000.00",
       "999999999999999.995"},
      // From 10^15 the second decimal is the 18th digit, rounded to even.
      {"18th digit .125 rounds to even",
       {0x4031, 0x8C5AA79157580400},
       "1234567890123456.12",
       "1234567890123456.125"},
      {"18th digit .375 rounds to even",
       {0x4031, 0x8C5AA79157580C00},
       "1234567890123456.38",
       "1234567890123456.375"},
      {"nearest 1234567890123456.78",
       {0x4031, 0x8C5AA791575818F6},
       "1234567890123456.78",
       "1234567890123456.78"},
      {"17 integer digits",
       {0x4034, 0xAF715175AD2E1F33},
       "12345678901234567.80",
       "12345678901234567.8"},
      {"18 integer digits",
       {0x4037, 0xDB4DA5D31879A700},
       "123456789012345678.00",
       "123456789012345678"},
      {"18 nines stay in the picture",
       {0x403A, 0xDE0B6B3A763FFFF6},
       "999999999999999999.00",
       "999999999999999999.4"},
      // From 10^18 on the text takes the general form.
      {"rounds to 10^18", {0x403A, 0xDE0B6B3A763FFFF8}, "1E18", "999999999999999999.5"},
      {"10^18", {0x403A, 0xDE0B6B3A76400000}, "1E18", "1e18"},
      {"1.5E20", FromDouble(1.5e20), "1.5E20"},
      {"-10^20", FromDouble(-1e20), "-1E20"},
      {"15 significant digits",
       {0x4041, 0xD629D3F025E6CD87},
       "1.23456789012346E20",
       "123456789012345678901"},
      {"15-digit carry", {0x4044, 0xD8D726B7177A7CF3}, "1E21", "999999999999999950000"},
      {"nearest 10^300", {0x43E3, 0xBF21E44003ACDD2D}, "1E300", "1e300"},
      {"largest value", kLargest, "1.18973149535723E4932"},
      {"negative largest value", kLargest.Negated(), "-1.18973149535723E4932"},
      // Infinities and NaNs get fixed texts.
      {"infinity", {0x7FFF, 0x8000000000000000}, "INF"},
      {"negative infinity", {0xFFFF, 0x8000000000000000}, "-INF"},
      {"NaN", {0x7FFF, 0xC000000000000000}, "NAN"},
      {"negative NaN", {0xFFFF, 0xC000000000000000}, "NAN"},
      {"signalling NaN", {0x7FFF, 0x8000000000000001}, "NAN"},
      // Encodings that no arithmetic produces.
      {"pseudo-infinity", {0x7FFF, 0x0000000000000000}, "NAN"},
      {"unnormal", {0x4000, 0x4000000000000000}, ".00"},
  };
  return cases;
}

#ifdef MMMIL_HOST_LONG_DOUBLE_HOLDS_EXTENDED
// The rows written as the nearest value of a decimal hold it: strtold, which
// is correctly rounded (glibc's, and mingw-w64's), gives it by a route that
// shares nothing with number_text.
TEST(RenderNumberRows, DecimalsGiveTheirNearestValues) {
  for (const RenderCase& row : Cases()) {
    if (row.nearest_of == nullptr) continue;
    SCOPED_TRACE(row.nearest_of);
    EXPECT_TRUE(SameBits(HostBits(std::strtold(row.nearest_of, nullptr)), row.value));
  }
}
#endif

class RenderNumberTable : public testing::TestWithParam<char> {};

TEST_P(RenderNumberTable, EveryRow) {
  const char separator = GetParam();
  for (const RenderCase& row : Cases()) {
    SCOPED_TRACE(testing::Message() << row.reason << ": " << Describe(row.value));
    EXPECT_EQ(RenderNumber(row.value, separator), WithSeparator(row.text, separator));
  }
}

INSTANTIATE_TEST_SUITE_P(Separators, RenderNumberTable, testing::Values('.', ','),
                         [](const testing::TestParamInfo<char>& info) {
                           return info.param == ',' ? std::string("Comma") : std::string("Point");
                         });

// Every 80-bit power of two renders without a fault and within the stated
// length: a sweep over the whole exponent range, both signs.
TEST(RenderNumberSweep, EveryBinadeGivesAWellFormedText) {
  for (int biased = 1; biased < 0x7FFF; ++biased) {
    for (std::uint64_t significand : {0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull}) {
      for (std::uint16_t sign : {0, 0x8000}) {
        const Extended bits{static_cast<std::uint16_t>(sign | biased), significand};
        const std::string text = RenderNumber(bits, '.');
        ASSERT_GE(text.size(), 3u) << Describe(bits);
        ASSERT_LE(text.size(), 22u) << Describe(bits);
        ASSERT_NE(text.find_first_of(".E"), std::string::npos) << text;
        ASSERT_NE(text[text[0] == '-' ? 1 : 0], '0') << "leading zero: " << text;
      }
    }
  }
}

}  // namespace
}  // namespace number_text
