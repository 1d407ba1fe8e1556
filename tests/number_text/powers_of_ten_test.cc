#include "number_text/powers_of_ten.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "extended_matchers.h"
#include "number_text/fpu_scope.h"

namespace number_text {
namespace {

// strtold is correctly rounded (glibc's, and mingw-w64's, which is gdtoa's), so
// it gives the nearest 80-bit value of 10^k by a route that shares nothing with
// the stored tables.
long double NearestPowerOfTen(int k) {
  return std::strtold(("1e" + std::to_string(k)).c_str(), nullptr);
}

TEST(PowersOfTen, SmallTableIsNearest) {
  for (int k = 0; k < kSmallPowers; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(SameBits(SmallPowerOfTen(k).Value(), NearestPowerOfTen(k)));
  }
}

TEST(PowersOfTen, MiddleTableIsNearest) {
  for (int k = 1; k < kMiddlePowers; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(SameBits(MiddlePowerOfTen(k).Value(), NearestPowerOfTen(32 * k)));
  }
}

TEST(PowersOfTen, LargeTableIsNearest) {
  for (int k = 1; k < kLargePowers; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(SameBits(LargePowerOfTen(k).Value(), NearestPowerOfTen(512 * k)));
  }
}

// 10^27 = 2^27 * 5^27, and 5^27 = 7450580596923828125 < 2^63: the entry holds
// 5^27 itself, shifted to the top of the significand, with no rounding.
TEST(PowersOfTen, TwentySeventhPowerIsExact) {
  EXPECT_EQ(SmallPowerOfTen(27).significand, 7450580596923828125ull << 1);
  EXPECT_EQ(SmallPowerOfTen(27).BiasedExponent(), Extended::kExponentBias + 89);  // 2^89 <= 10^27
}

struct ScaleCase {
  const char* reason;
  long double value;
  std::int64_t n;
  std::optional<Extended> expected;  // none: positive, checked by sign
};

TEST(PowersOfTen, ScaleStepsAndLimits) {
  const long double inf = std::numeric_limits<long double>::infinity();
  const ScaleCase cases[] = {
      {"n = 0 is the value itself", 3.0L, 0, Extended::Of(3.0L)},
      {"one small step", 25.0L, 2, Extended::Of(2500.0L)},
      {"small, middle and large", 1.0L, 4932, Extended{0x7FFE, 0xD72CB2A95C7EF6CD}},
      {"divisions", 1.0L, -30, Extended{0x3F9B, 0xA2425FF75E14FC31}},
      {"overflow is infinity", 10.0L, 4932, Extended::Of(inf)},
      {"5120 or more upward: infinity", 0.0L, 5120, Extended::Of(inf)},
      {"5120 or more downward: zero", 1e4000L, -5120, Extended::Of(0.0L)},
      {"just inside the limit", 1e4000L, -5119, std::nullopt},
  };
  for (const ScaleCase& row : cases) {
    SCOPED_TRACE(row.reason);
    long double result;
    {
      detail::FpuScope scope;
      result = ScaleByPowerOfTen(row.value, row.n);
      detail::FpuScope::Keep(result);
    }
    if (!row.expected) {
      EXPECT_GT(result, 0.0L);
    } else {
      EXPECT_TRUE(SameBits(result, *row.expected));
    }
  }
}

}  // namespace
}  // namespace number_text
