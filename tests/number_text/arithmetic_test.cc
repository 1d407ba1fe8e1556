// The integer arithmetic of arithmetic.h: exact rows that hold on every
// target, and a seeded comparison, bit for bit, with the x87 itself on x86
// and with binary128 operations rounded to the 80-bit grid where long double
// is binary128.
#include "number_text/arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "extended_matchers.h"
#include "number_text/binary128_rounding.h"
#include "x87_control.h"

namespace number_text::detail {
namespace {

std::string Hex(Extended x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X %016llX", x.sign_exponent(),
                static_cast<unsigned long long>(x.significand()));
  return text;
}

struct Operation {
  const char* reason;
  Extended x, y;
  Extended product, quotient;
};

// The products and quotients are those of exact rational arithmetic rounded
// to 64 bits, ties to even, on the subnormal grid below 2^-16382, as the x87
// gives them.
constexpr Operation kOperations[] = {
    {"5 / 0.0254 and 5 * 0.0254",
     {0x4001, 0xA000000000000000},
     {0x3FF9, 0xD013A92A30553261},
     {0x3FFC, 0x820C49BA5E353F7D},
     {0x4006, 0xC4D9B366CD9B366D}},
    {"1 unit of the subnormal grid by 0.0254",
     {0x0000, 0x0000000000000001},
     {0x3FF9, 0xD013A92A30553261},
     {0x0000, 0x0000000000000000},
     {0x0000, 0x0000000000000027}},
    {"the smallest normal value by 0.0254",
     {0x0001, 0x8000000000000000},
     {0x3FF9, 0xD013A92A30553261},
     {0x0000, 0x03404EA4A8C154CA},
     {0x0006, 0x9D7AF5EBD7AF5EBE}},
    {"a pseudo-denormal is read as the smallest normal value",
     {0x0000, 0x8000000000000000},
     {0x3FF9, 0xD013A92A30553261},
     {0x0000, 0x03404EA4A8C154CA},
     {0x0006, 0x9D7AF5EBD7AF5EBE}},
    {"the largest value by 0.0254: the quotient overflows",
     {0x7FFE, 0xFFFFFFFFFFFFFFFF},
     {0x3FF9, 0xD013A92A30553261},
     {0x7FF9, 0xD013A92A30553260},
     {0x7FFF, 0x8000000000000000}},
    {"signs, and 1 / 3 rounding down, 1 * 3 exact",
     {0xBFFF, 0x8000000000000000},
     {0x4000, 0xC000000000000000},
     {0xC000, 0xC000000000000000},
     {0xBFFD, 0xAAAAAAAAAAAAAAAB}},
    {"0 by a finite value keeps its sign",
     {0x8000, 0x0000000000000000},
     {0x4000, 0xC000000000000000},
     {0x8000, 0x0000000000000000},
     {0x8000, 0x0000000000000000}},
    {"a product of 64 ones and more than half a unit carries into the next power of two",
     {0x3FFF, 0x83A76E3FCAC394CC},
     {0x3FFF, 0xF8E510617311D8A3},
     {0x4000, 0x8000000000000000},
     {0x3FFE, 0x876990ACA0732F35}},
    {"just below the smallest normal value, rounded up to it",
     {0x0001, 0xFFFFFFFFFFFFFFFF},
     {0x4000, 0x8000000000000000},
     {0x0002, 0xFFFFFFFFFFFFFFFF},
     {0x0001, 0x8000000000000000}},
};

TEST(Arithmetic, ExactRows) {
  for (const Operation& row : kOperations) {
    SCOPED_TRACE(row.reason);
    EXPECT_EQ(Hex(Multiply(row.x, row.y)), Hex(row.product));
    EXPECT_EQ(Hex(Divide(row.x, Divisor(row.y))), Hex(row.quotient));
  }
}

TEST(Arithmetic, InfinityTimesAFactorStaysInfinity) {
  const Extended infinity{0xFFFF, 0x8000000000000000};
  EXPECT_EQ(Hex(Multiply(infinity, {0x3FF9, 0xD013A92A30553261})), Hex(infinity));
}

TEST(Arithmetic, FromIntegerIsExact) {
  EXPECT_EQ(Hex(FromInteger(0)), Hex({0x0000, 0}));
  EXPECT_EQ(Hex(FromInteger(1)), Hex({0x3FFF, 0x8000000000000000}));
  EXPECT_EQ(Hex(FromInteger(254)), Hex({0x4006, 0xFE00000000000000}));
  EXPECT_EQ(Hex(FromInteger(~std::uint64_t{0})), Hex({0x403E, 0xFFFFFFFFFFFFFFFF}));
}

TEST(Arithmetic, RoundToIntegerTiesToEven) {
  const struct {
    Extended x;
    std::uint64_t rounded;
  } rows[] = {
      {{0x0000, 0}, 0},                                    // zero
      {{0x0000, 0x0000000000000001}, 0},                   // subnormal
      {{0x3FFD, 0xFFFFFFFFFFFFFFFF}, 0},                   // just below 1/2
      {{0x3FFE, 0x8000000000000000}, 0},                   // 0.5
      {{0x3FFE, 0x8000000000000001}, 1},                   // just above 0.5
      {{0x3FFF, 0xC000000000000000}, 2},                   // 1.5
      {{0x4000, 0xA000000000000000}, 2},                   // 2.5
      {{0x403D, 0xFFFFFFFFFFFFFFFF}, 0x8000000000000000},  // 2^63 - 0.5: 2^63
      {{0x403E, 0xFFFFFFFFFFFFFFFF}, 0xFFFFFFFFFFFFFFFF},  // an integer already
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Hex(row.x));
    EXPECT_EQ(RoundToInteger(row.x), row.rounded);
  }
}

#if defined(MMMIL_HOST_LONG_DOUBLE_IS_X87) || LDBL_MANT_DIG == 113
// A random finite pattern of every class, weighted towards the edges of the
// range: zeros, subnormal values (with pseudo-denormals, the integer bit set
// under exponent 0), and normal values near both ends and near 1.
Extended RandomFinite(std::mt19937_64& random) {
  const auto sign = static_cast<std::uint16_t>(random() % 2 ? Extended::kSignBit : 0);
  std::uint64_t significand = random() | Extended::kIntegerBit;
  if (random() % 8 == 0) significand &= ~((std::uint64_t{1} << (random() % 64)) - 1);  // short
  int exponent;
  switch (random() % 8) {
    case 0:  // subnormal, a pseudo-denormal, or zero
      exponent = 0;
      if (const auto shift = random() % 66; shift < 64) {
        significand >>= shift;
      } else if (shift == 65) {
        significand = 0;
      }
      break;
    case 1:
      exponent = 1 + static_cast<int>(random() % 70);
      break;
    case 2:
      exponent = 0x7FFE - static_cast<int>(random() % 70);
      break;
    case 3:  // around 1, where the converter's values lie
      exponent = 0x3FFF - 70 + static_cast<int>(random() % 140);
      break;
    default:
      exponent = 1 + static_cast<int>(random() % 0x7FFE);
      break;
  }
  return {static_cast<std::uint16_t>(sign | exponent), significand};
}

// A random positive normal factor.
Extended RandomFactor(std::mt19937_64& random) {
  Extended y = RandomFinite(random).Magnitude();
  while (y.ZeroExponent()) y = RandomFinite(random).Magnitude();
  return y;
}

#ifdef MMMIL_HOST_LONG_DOUBLE_IS_X87
long double Times(long double a, long double b) { return a * b; }
long double Over(long double a, long double b) { return a / b; }
long double ToInteger(long double a) {
  asm("frndint" : "+t"(a));
  return a;
}
#else
using oracle::Over;
using oracle::Times;
long double ToInteger(long double a) { return std::nearbyint(a); }
#endif

// The arithmetic against the host's floating-point unit on 400,000 seeded
// operations of each kind, the same on every target; stops after ten
// differences.
TEST(Arithmetic, SameBitsAsTheFloatingPointUnit) {
  const X87Control control;
  std::mt19937_64 random(80);
  int failures = 0;
  const auto expect = [&failures](const char* what, Extended x, Extended y, Extended got,
                                  Extended want) {
    if (got == want) return;
    ADD_FAILURE() << what << " of " << Hex(x) << " and " << Hex(y) << ": got " << Hex(got)
                  << ", the unit gives " << Hex(want);
    ++failures;
  };
  for (int i = 0; i < 400000 && failures < 10; ++i) {
    const Extended x = RandomFinite(random);
    const Extended y = RandomFactor(random);
    const long double a = HostValue(x);
    const long double b = HostValue(y);
    expect("product", x, y, Multiply(x, y), HostBits(Times(a, b)));
    expect("quotient", x, y, Divide(x, Divisor(y)), HostBits(Over(a, b)));

    // Rounding to an integer, of positive values below 2^64.
    Extended below = x.Magnitude();
    if (below.BiasedExponent() > Extended::kExponentBias + 63) {
      below = {static_cast<std::uint16_t>(Extended::kExponentBias - 8 + random() % 72),
               below.significand() | Extended::kIntegerBit};
    }
    const std::uint64_t integer = RoundToInteger(below);
    expect("integer", below, below, FromInteger(integer), HostBits(ToInteger(HostValue(below))));
  }
}
#endif

}  // namespace
}  // namespace number_text::detail
