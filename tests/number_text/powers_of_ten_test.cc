#include "number_text/powers_of_ten.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>

#include "extended_matchers.h"
#include "number_text/binary128_rounding.h"
#include "x87_control.h"

namespace number_text {
namespace {

#ifdef MMMIL_HOST_LONG_DOUBLE_HOLDS_EXTENDED
// strtold is correctly rounded (glibc's, and mingw-w64's, which is gdtoa's), so
// it gives the nearest 80-bit value of 10^k by a route that shares nothing with
// the stored tables. (Where long double is binary128, its nearest value is
// rounded once more to 64 bits, which could differ only if 10^k lay within
// 2^-49 units of a tie; the tables' generator checks that none does.)
Extended NearestPowerOfTen(int k) {
  return HostBits(std::strtold(("1e" + std::to_string(k)).c_str(), nullptr));
}

TEST(PowersOfTen, SmallTableIsNearest) {
  for (int k = 0; k < kSmallPowers; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(SameBits(SmallPowerOfTen(k), NearestPowerOfTen(k)));
  }
}

TEST(PowersOfTen, MiddleTableIsNearest) {
  for (int k = 1; k < kMiddlePowers; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(SameBits(MiddlePowerOfTen(k), NearestPowerOfTen(32 * k)));
  }
}

TEST(PowersOfTen, LargeTableIsNearest) {
  for (int k = 1; k < kLargePowers; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(SameBits(LargePowerOfTen(k), NearestPowerOfTen(512 * k)));
  }
}
#endif

// 10^27 = 2^27 * 5^27, and 5^27 = 7450580596923828125 < 2^63: the entry holds
// 5^27 itself, shifted to the top of the significand, with no rounding.
TEST(PowersOfTen, TwentySeventhPowerIsExact) {
  EXPECT_EQ(SmallPowerOfTen(27).significand(), 7450580596923828125ull << 1);
  EXPECT_EQ(SmallPowerOfTen(27).BiasedExponent(), Extended::kExponentBias + 89);  // 2^89 <= 10^27
}

TEST(PowersOfTen, ScaleStepsAndLimits) {
  const Extended infinity{0x7FFF, 0x8000000000000000};
  const Extended near_1e4000{0x73E6, 0xD1BA8323FE558C61};  // the nearest value of 1e4000
  const struct {
    const char* reason;
    Extended value;
    std::int64_t n;
    Extended expected;
  } cases[] = {
      {"n = 0 is the value itself", FromDouble(3.0), 0, FromDouble(3.0)},
      {"one small step", FromDouble(25.0), 2, FromDouble(2500.0)},
      {"small, middle and large", FromDouble(1.0), 4932, {0x7FFE, 0xD72CB2A95C7EF6CD}},
      {"divisions", FromDouble(1.0), -30, {0x3F9B, 0xA2425FF75E14FC31}},
      {"overflow is infinity", FromDouble(10.0), 4932, infinity},
      {"overflow at the small step stays infinity", {0x7FFE, 0xD72CB2A95C7EF6CD}, 33, infinity},
      {"5120 or more upward: infinity", FromDouble(1.0), 5120, infinity},
      {"5120 or more downward: zero", near_1e4000, -5120, FromDouble(0.0)},
      {"just inside the limit: 10^4000 / 10^5119",
       near_1e4000,
       -5119,
       {0x3179, 0xD92312ED154E7C68}},
      {"down to a subnormal value", FromDouble(1.0), -4950, {0x0000, 0x0000000000000003}},
      {"the smallest normal value to zero at the small step, divided on",
       {0x0001, 0x8000000000000000},
       -4990,
       FromDouble(0.0)},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.reason);
    EXPECT_TRUE(SameBits(ScaleByPowerOfTen(row.value, row.n), row.expected));
  }
}

#if defined(MMMIL_HOST_LONG_DOUBLE_IS_X87) || LDBL_MANT_DIG == 113
// The scaling against the host's floating-point unit, step by step: on x86
// each step is one x87 multiplication or division, elsewhere one binary128
// operation rounded to the 80-bit grid (binary128_rounding.h). Seeded random
// significands over the whole range of scales, with landmark significands
// (powers of two, all ones, multiples of powers of five, whose quotients are
// exact) mixed in, and values that end subnormal or beyond the range.
long double HostScale(long double value, int n) {
  const int m = std::abs(n);
  const auto step = [&value, n](Extended power) {
#ifdef MMMIL_HOST_LONG_DOUBLE_IS_X87
    value = n > 0 ? value * HostValue(power) : value / HostValue(power);
#else
    value = n > 0 ? oracle::Times(value, HostValue(power)) : oracle::Over(value, HostValue(power));
#endif
  };
  if (n == 0) return value;
  step(SmallPowerOfTen(m % kSmallPowers));
  if ((m / 32) % 16 != 0) step(MiddlePowerOfTen((m / 32) % 16));
  if (m / 512 != 0) step(LargePowerOfTen(m / 512));
  return value;
}

TEST(PowersOfTen, ScalingMatchesTheFloatingPointUnit) {
  const X87Control control;
  std::mt19937_64 engine(0x5CA1E);
  const std::uint64_t landmarks[] = {
      std::uint64_t{1} << 63, ~std::uint64_t{0},  7450580596923828125ull << 1,
      0xA000000000000000,     0xFA00000000000000, 0x8000000000000001,
  };
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t significand = engine() | (std::uint64_t{1} << 63);
    if (i % 8 == 0) significand = landmarks[(i / 8) % std::size(landmarks)];
    const int choice = static_cast<int>(engine() % 4);
    const int magnitude = choice == 0   ? static_cast<int>(engine() % 28)     // exact powers
                          : choice == 1 ? static_cast<int>(engine() % 512)    // small and middle
                                        : static_cast<int>(engine() % 5120);  // every table
    const int n = engine() % 2 == 0 ? magnitude : -magnitude;
    const int biased = 1 + static_cast<int>(engine() % 0x7FFE);
    const Extended value{static_cast<std::uint16_t>(biased), significand};
    SCOPED_TRACE(testing::Message() << Describe(value) << " * 10^" << n);
    ASSERT_TRUE(SameBits(ScaleByPowerOfTen(value, n), HostBits(HostScale(HostValue(value), n))));
  }
}
#endif

}  // namespace
}  // namespace number_text
