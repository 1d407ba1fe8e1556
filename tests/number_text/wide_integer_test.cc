// The portable 128-bit product and division against the compiler's 128-bit
// type where it has one, and against the identity n = q * d + r everywhere.
#include "number_text/wide_integer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace number_text::detail {
namespace {

constexpr std::uint64_t kMax = ~std::uint64_t{0};

// n = q * d + r with r < d, computed with the portable product.
void ExpectQuotient(Uint128 n, std::uint64_t d) {
  std::uint64_t r = 0;
  const std::uint64_t q = portable::Divide(n, d, &r);
  EXPECT_LT(r, d);
  EXPECT_EQ(Add(portable::Multiply(q, d), r), n)
      << std::hex << n.high << " " << n.low << " / " << d;
#ifdef MMMIL_HAS_INT128
  __extension__ using Builtin = unsigned __int128;
  const Builtin numerator = (static_cast<Builtin>(n.high) << 64) | n.low;
  EXPECT_EQ(q, static_cast<std::uint64_t>(numerator / d));
  EXPECT_EQ(r, static_cast<std::uint64_t>(numerator % d));
#endif
}

void ExpectProduct(std::uint64_t a, std::uint64_t b) {
  const Uint128 product = portable::Multiply(a, b);
#ifdef MMMIL_HAS_INT128
  __extension__ using Builtin = unsigned __int128;
  const Builtin expected = static_cast<Builtin>(a) * b;
  EXPECT_EQ(product, (Uint128{static_cast<std::uint64_t>(expected >> 64),
                              static_cast<std::uint64_t>(expected)}))
      << std::hex << a << " * " << b;
#endif
  EXPECT_EQ(product, Multiply(a, b));
  // Divided by a non-zero factor, the product gives the other one back.
  if (a != 0 && product.high < a) {
    std::uint64_t r = 1;
    EXPECT_EQ(portable::Divide(product, a, &r), b);
    EXPECT_EQ(r, 0u);
  }
}

TEST(WideInteger, Edges) {
  EXPECT_EQ(portable::Multiply(kMax, kMax), (Uint128{kMax - 1, 1}));  // (2^64 - 1)^2
  EXPECT_EQ(portable::Multiply(std::uint64_t{1} << 32, std::uint64_t{1} << 32), (Uint128{1, 0}));
  const std::uint64_t products[][2] = {
      {0, kMax}, {1, kMax}, {kMax, 2}, {0xFFFFFFFF, 0xFFFFFFFF}, {0x100000001, 0xFFFFFFFF}};
  for (const auto& p : products) ExpectProduct(p[0], p[1]);
  // Divisors with and without the top bit, quotients at the top of the range,
  // and the corrections of the estimated digits (divisors ending in ones).
  const std::pair<Uint128, std::uint64_t> quotients[] = {
      {{kMax - 1, kMax}, kMax},
      {{0, kMax}, 1},
      {{0x7FFFFFFF, 0}, 0x80000000},
      {{0xFFFFFFFE, kMax}, 0xFFFFFFFF},
      {{0x8000000000000000, 0}, 0x8000000000000001},
      {{0x7FFFFFFFFFFFFFFF, 0xFFFFFFFF00000000}, 0x8000000000000000},
      {{1, 0}, 3},
      {{0x00000000FFFFFFFF, 0xFFFFFFFF00000000}, 0x00000001FFFFFFFF},
  };
  for (const auto& [n, d] : quotients) ExpectQuotient(n, d);
}

TEST(WideInteger, SeededRandom) {
  std::mt19937_64 random(12);
  for (int i = 0; i < 100000; ++i) {
    // Random widths, so that small divisors and short factors come up too.
    const std::uint64_t a = random() >> (random() % 64);
    const std::uint64_t b = random() >> (random() % 64);
    ExpectProduct(a, b);
    const std::uint64_t d = b == 0 ? 1 : b;
    ExpectQuotient({a % d, random()}, d);
  }
}

// Shifts left by every count: none, within a word, a whole word and more.
TEST(WideInteger, Shifts) {
  const Uint128 x{0x0123456789ABCDEF, 0xFEDCBA9876543210};
  EXPECT_EQ(ShiftLeft(x, 0), x);
  EXPECT_EQ(ShiftLeft(x, 4), (Uint128{0x123456789ABCDEFF, 0xEDCBA98765432100}));
  EXPECT_EQ(ShiftLeft(x, 64), (Uint128{0xFEDCBA9876543210, 0}));
  EXPECT_EQ(ShiftLeft(x, 68), (Uint128{0xEDCBA98765432100, 0}));
  EXPECT_NE(x, (Uint128{0x0123456789ABCDEE, 0xFEDCBA9876543210}));
  EXPECT_NE(x, (Uint128{0x0123456789ABCDEF, 0xFEDCBA9876543211}));
#ifdef MMMIL_HAS_INT128
  __extension__ using Builtin = unsigned __int128;
  const Builtin builtin = (static_cast<Builtin>(x.high) << 64) | x.low;
  for (int count = 0; count < 128; ++count) {
    const Builtin left = builtin << count;
    EXPECT_EQ(ShiftLeft(x, count),
              (Uint128{static_cast<std::uint64_t>(left >> 64), static_cast<std::uint64_t>(left)}))
        << count;
  }
#endif
}

// The division by a reciprocal against the plain division, with the
// quotient's estimate short by every amount it can be: divisors near both
// ends of [2^63, 2^64), numerators up to the largest below d * 2^64.
TEST(WideInteger, DivisionByTheReciprocal) {
  EXPECT_EQ(Reciprocal(std::uint64_t{1} << 63), kMax);  // floor((2^128 - 1) / 2^63) - 2^64
  EXPECT_EQ(Reciprocal(kMax), 1u);
  std::mt19937_64 random(13);
  int corrections[4] = {};
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t d = random() | (std::uint64_t{1} << 63);
    if (i % 4 == 1) d = (std::uint64_t{1} << 63) + (random() >> 40);
    if (i % 4 == 2) d = kMax - (random() >> 40);
    const Uint128 n{random() % d, i % 8 == 3 ? kMax : random()};
    std::uint64_t expected_remainder = 0, remainder = 0;
    const std::uint64_t expected = portable::Divide(n, d, &expected_remainder);
    const std::uint64_t quotient = DivideByReciprocal(n, d, Reciprocal(d), &remainder);
    ASSERT_EQ(quotient, expected) << std::hex << n.high << " " << n.low << " / " << d;
    ASSERT_EQ(remainder, expected_remainder);
    // How far the estimate fell short: counted here from its definition.
    const std::uint64_t estimate = n.high + Multiply(n.high, Reciprocal(d)).high;
    ++corrections[expected - estimate];
  }
  EXPECT_GT(corrections[0], 0);
  EXPECT_GT(corrections[1], 0);
  EXPECT_GT(corrections[2], 0);
}

}  // namespace
}  // namespace number_text::detail
