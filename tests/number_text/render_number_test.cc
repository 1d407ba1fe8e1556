#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "extended_matchers.h"
#include "number_text/number_text.h"

namespace number_text {
namespace {

// The value nearest to a decimal text, from the correctly rounded strtold of
// glibc or mingw-w64.
long double Nearest(const char* decimal) { return std::strtold(decimal, nullptr); }

struct RenderCase {
  RenderCase(const char* reason, long double value, const char* text)
      : reason(reason), value(FromLongDouble(value)), text(text) {}
  const char* reason;
  Number value;
  const char* text;  // under a "." separator; under "," every "." reads ","
};

std::string WithSeparator(std::string text, char separator) {
  for (char& c : text) {
    if (c == '.') c = separator;
  }
  return text;
}

// The largest finite number value (the host's long double may reach further).
constexpr Extended kLargest{0x7FFE, 0xFFFFFFFFFFFFFFFF};

const std::vector<RenderCase>& Cases() {
  const long double inf = std::numeric_limits<long double>::infinity();
  const long double denormal = HostValue(Extended{0x0000, 0x0000000000000003});
  const long double largest_denormal = HostValue(Extended{0x0000, 0x7FFFFFFFFFFFFFFF});
  static const std::vector<RenderCase> cases = {
      // The picture shows no grouping and no leading zero, and always two decimals.
      {"integer", 100.0L, "100.00"},
      {"5 mm in mils", HostValue(Extended{0x4006, 0xC4D9B366CD9B366D}), "196.85"},
      {"no grouping", Nearest("1234567.891"), "1234567.89"},
      {"no leading zero", 0.5L, ".50"},
      {"leading zero decimal", Nearest("0.05"), ".05"},
      {"the factor", Nearest("0.0254"), ".03"},
      {"-12.5", -12.5L, "-12.50"},
      // Rounding to zero drops the sign.
      {"zero", 0.0L, ".00"},
      {"negative zero", -0.0L, ".00"},
      {"denormal", denormal, ".00"},
      {"negative largest denormal", -largest_denormal, ".00"},
      {"0.004", Nearest("0.004"), ".00"},
      {"-0.004", Nearest("-0.004"), ".00"},
      {"nearest 10^-300", Nearest("1e-300"), ".00"},
      // The second decimal rounds half away from zero on the 18-digit form.
      {"0.005 just below the tie", Nearest("0.005"), ".01"},
      {"-0.005", Nearest("-0.005"), "-.01"},
      {"exact tie", 0.125L, ".13"},
      {"exact negative tie", -0.125L, "-.13"},
      {"2.675 is 2.67499..96 but its 18 digits end in 5", Nearest("2.675"), "2.68"},
      {"1.005", Nearest("1.005"), "1.01"},
      {"12345.675", Nearest("12345.675"), "12345.68"},
      {"carry into a new integer digit", Nearest("9.995"), "10.00"},
      {"18 digits below the tie", Nearest("0.994999999999999999"), ".99"},
      {"19th digit rounds the form up to the tie", Nearest("0.9949999999999999999"), "1.00"},
      {"carry to 10^15", Nearest("999999999999999.995"), "1000000000000000.00"},
      // From 10^15 the second decimal is the 18th digit, rounded to even.
      {"18th digit .125 rounds to even", 1234567890123456.125L, "1234567890123456.12"},
      {"18th digit .375 rounds to even", 1234567890123456.375L, "1234567890123456.38"},
      {"nearest 1234567890123456.78", Nearest("1234567890123456.78"), "1234567890123456.78"},
      {"17 integer digits", Nearest("12345678901234567.8"), "12345678901234567.80"},
      {"18 integer digits", 123456789012345678.0L, "123456789012345678.00"},
      {"18 nines stay in the picture", Nearest("999999999999999999.4"), "999999999999999999.00"},
      // From 10^18 on the text takes the general form.
      {"rounds to 10^18", 999999999999999999.5L, "1E18"},
      {"10^18", 1e18L, "1E18"},
      {"1.5E20", 1.5e20L, "1.5E20"},
      {"-10^20", -1e20L, "-1E20"},
      {"15 significant digits", Nearest("123456789012345678901"), "1.23456789012346E20"},
      {"15-digit carry", Nearest("999999999999999950000"), "1E21"},
      {"nearest 10^300", Nearest("1e300"), "1E300"},
      {"largest value", HostValue(kLargest), "1.18973149535723E4932"},
      {"negative largest value", -HostValue(kLargest),
       "-1.18973149535723E4932"},
      // Infinities and NaNs get fixed texts.
      {"infinity", inf, "INF"},
      {"negative infinity", -inf, "-INF"},
      {"NaN", std::numeric_limits<long double>::quiet_NaN(), "NAN"},
      {"negative NaN", -std::numeric_limits<long double>::quiet_NaN(), "NAN"},
  };
  return cases;
}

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
        const std::string text = RenderNumber(bits.Value(), '.');
        ASSERT_GE(text.size(), 3u) << Describe(bits.Value());
        ASSERT_LE(text.size(), 22u) << Describe(bits.Value());
        ASSERT_NE(text.find_first_of(".E"), std::string::npos) << text;
        ASSERT_NE(text[text[0] == '-' ? 1 : 0], '0') << "leading zero: " << text;
      }
    }
  }
}

}  // namespace
}  // namespace number_text
