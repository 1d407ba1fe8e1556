#include "number_text/powers_of_ten.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "extended_matchers.h"
#ifndef MMMIL_SOFT_EXTENDED
#include "number_text/fpu_scope.h"
#endif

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

// ScaleByPowerOfTen as reading and rendering call it: on the x87 path under
// FpuScope.
Number Scale(Number value, std::int64_t n) {
#ifdef MMMIL_SOFT_EXTENDED
  return ScaleByPowerOfTen(value, n);
#else
  long double result;
  detail::FpuScope scope;
  result = ScaleByPowerOfTen(value, n);
  detail::FpuScope::Keep(result);
  return result;
#endif
}

TEST(PowersOfTen, ScaleStepsAndLimits) {
  const long double inf = std::numeric_limits<long double>::infinity();
  const ScaleCase cases[] = {
      {"n = 0 is the value itself", 3.0L, 0, HostBits(3.0L)},
      {"one small step", 25.0L, 2, HostBits(2500.0L)},
      {"small, middle and large", 1.0L, 4932, Extended{0x7FFE, 0xD72CB2A95C7EF6CD}},
      {"divisions", 1.0L, -30, Extended{0x3F9B, 0xA2425FF75E14FC31}},
      {"overflow is infinity", 10.0L, 4932, HostBits(inf)},
      {"5120 or more upward: infinity", 0.0L, 5120, HostBits(inf)},
      {"5120 or more downward: zero", 1e4000L, -5120, HostBits(0.0L)},
      {"just inside the limit", 1e4000L, -5119, std::nullopt},
  };
  for (const ScaleCase& row : cases) {
    SCOPED_TRACE(row.reason);
    const Number result = Scale(FromLongDouble(row.value), row.n);
    if (!row.expected) {
      EXPECT_GT(ToLongDouble(result), 0.0L);
    } else {
      EXPECT_TRUE(SameBits(result, *row.expected));
    }
  }
}

// The integer scaling against the floating-point unit's own rounding, on
// seeded random significands: the same steps must give the same bits. The
// scales cover the exact powers (one rounding: products, and quotients
// through the reciprocal), the rounded table entries, and large magnitudes;
// landmark significands (powers of two, all ones, multiples of powers of
// five, whose quotients are exact) are mixed in.
TEST(PowersOfTen, IntegerScalingMatchesTheFpu) {
  std::mt19937_64 engine(0x5CA1E);
  const std::uint64_t landmarks[] = {
      std::uint64_t{1} << 63, ~std::uint64_t{0},  7450580596923828125ull << 1,
      0xA000000000000000,     0xFA00000000000000, 0x8000000000000001,
  };
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t significand = engine() | (std::uint64_t{1} << 63);
    if (i % 8 == 0) significand = landmarks[(i / 8) % std::size(landmarks)];
    const int choice = static_cast<int>(engine() % 4);
    const int n = choice == 0   ? static_cast<int>(engine() % 55) - 27    // exact powers
                  : choice == 1 ? static_cast<int>(engine() % 512)        // small and middle
                                : static_cast<int>(engine() % 4900) + 1;  // every table
    // A value that keeps the result within the range, for any of those n.
    const int exponent = static_cast<int>(engine() % 200) - 100 - (n > 0 ? 3 * n + n / 3 : 0);
    const detail::BinaryValue value{significand, exponent};

    detail::BinaryValue scaled;
    if (!ScaleInIntegers(value, n, &scaled)) continue;  // undecided: about never
    const Number on_fpu = Scale(detail::ToExtended(value, false).Value(), n);
    SCOPED_TRACE(testing::Message()
                 << std::hex << significand << std::dec << " * 2^" << exponent << " * 10^" << n);
    ASSERT_TRUE(SameBits(on_fpu, detail::ToExtended(scaled, false)));
    ++checked;
  }
  EXPECT_GT(checked, 19900);
}

}  // namespace
}  // namespace number_text
