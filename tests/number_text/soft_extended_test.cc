// The integer arithmetic of soft_extended.h: exact rows that hold on every
// target, and a seeded comparison, bit for bit, with the x87 itself on x86
// and with binary128 operations rounded to the 80-bit grid where long double
// is binary128.
#include "number_text/soft_extended.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "extended_matchers.h"
#include "number_text/binary128_rounding.h"

namespace number_text::detail {
namespace {

std::string Hex(Extended x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X %016llX", x.sign_exponent,
                static_cast<unsigned long long>(x.significand));
  return text;
}

struct Operation {
  const char* reason;
  Extended x, y;
  Extended product, quotient;
};

// The finite products and quotients were computed with exact rational
// arithmetic and rounded to 64 bits, ties to even, on the subnormal grid below
// 2^-16382; the NaNs are those the x87 gives.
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
    {"0 by a finite value keeps the sign rule",
     {0x8000, 0x0000000000000000},
     {0x4000, 0xC000000000000000},
     {0x8000, 0x0000000000000000},
     {0x8000, 0x0000000000000000}},
    {"0 by 0: the default NaN for the quotient",
     {0x0000, 0x0000000000000000},
     {0x0000, 0x0000000000000000},
     {0x0000, 0x0000000000000000},
     {0xFFFF, 0xC000000000000000}},
    {"two NaNs of one significand: the positive one",
     {0xFFFF, 0xFFFFFFFFFFFFFFFF},
     {0x7FFF, 0xFFFFFFFFFFFFFFFF},
     {0x7FFF, 0xFFFFFFFFFFFFFFFF},
     {0x7FFF, 0xFFFFFFFFFFFFFFFF}},
    {"infinity by 0",
     {0x7FFF, 0x8000000000000000},
     {0x0000, 0x0000000000000000},
     {0xFFFF, 0xC000000000000000},
     {0x7FFF, 0x8000000000000000}},
};

TEST(SoftExtended, ExactRows) {
  for (const Operation& row : kOperations) {
    SCOPED_TRACE(row.reason);
    EXPECT_EQ(Hex(SoftMultiply(row.x, row.y)), Hex(row.product));
    EXPECT_EQ(Hex(SoftDivide(row.x, row.y)), Hex(row.quotient));
  }
}

TEST(SoftExtended, RoundToIntegerTiesToEven) {
  const struct {
    Extended x, rounded;
  } rows[] = {
      {{0x3FFE, 0x8000000000000000}, {0x0000, 0}},                   // 0.5
      {{0xBFFE, 0x8000000000000000}, {0x8000, 0}},                   // -0.5: -0
      {{0x3FFF, 0xC000000000000000}, {0x4000, 0x8000000000000000}},  // 1.5: 2
      {{0x4000, 0xA000000000000000}, {0x4000, 0x8000000000000000}},  // 2.5: 2
      {{0x3FFE, 0x8000000000000001}, {0x3FFF, 0x8000000000000000}},  // just above 0.5
      {{0x403D, 0xFFFFFFFFFFFFFFFF}, {0x403E, 0x8000000000000000}},  // 2^63 - 0.5: 2^63
      {{0x403E, 0xFFFFFFFFFFFFFFFF}, {0x403E, 0xFFFFFFFFFFFFFFFF}},  // an integer already
      {{0x0000, 0x0000000000000001}, {0x0000, 0}},                   // subnormal
  };
  for (const auto& row : rows) EXPECT_EQ(Hex(SoftRoundToInteger(row.x)), Hex(row.rounded));
}

#if defined(__x86_64__) || defined(__i386__) || LDBL_MANT_DIG == 113
// Random patterns of every class, weighted towards the edges of the range.
Extended RandomPattern(std::mt19937_64& random) {
  const std::uint64_t bits = random();
  const auto sign = static_cast<std::uint16_t>(random() % 2 ? Extended::kSignBit : 0);
  std::uint64_t significand = random() | Extended::kIntegerBit;
  if (random() % 8 == 0) significand &= ~((std::uint64_t{1} << (random() % 64)) - 1);  // short
  int exponent;
  switch (bits % 10) {
    case 0:  // subnormal (the integer bit clear) or zero
      exponent = 0;
      if (const auto shift = 1 + random() % 64; shift < 64) {
        significand >>= shift;
      }  // else a pseudo-denormal: the integer bit set under exponent 0
      break;
    case 1:
      exponent = 1 + static_cast<int>(random() % 70);
      break;
    case 2:
      exponent = 0x7FFE - static_cast<int>(random() % 70);
      break;
    case 3:  // infinity or NaN
      exponent = 0x7FFF;
      if (random() % 3 == 0) significand = Extended::kIntegerBit;
      break;
    case 4:  // around 1, where the converter's values lie
      exponent = 0x3FFF - 70 + static_cast<int>(random() % 140);
      break;
    default:
      exponent = 1 + static_cast<int>(random() % 0x7FFE);
      break;
  }
  return {static_cast<std::uint16_t>(sign | exponent), significand};
}

// The results of a reference arithmetic for x * y, x / y and x rounded to an
// integer.
struct Reference {
  Extended product;
  Extended quotient;
  Extended integer;
};

// Whether the software arithmetic gives the reference's bits for x and y;
// a difference is reported with both sides.
bool SameAsReference(const char* name, Extended x, Extended y, const Reference& reference) {
  const Reference software{SoftMultiply(x, y), SoftDivide(x, y), SoftRoundToInteger(x)};
  if (Hex(software.product) == Hex(reference.product) &&
      Hex(software.quotient) == Hex(reference.quotient) &&
      Hex(software.integer) == Hex(reference.integer)) {
    return true;
  }
  ADD_FAILURE() << Hex(x) << " and " << Hex(y) << ": " << name << " product "
                << Hex(reference.product) << " quotient " << Hex(reference.quotient) << " integer "
                << Hex(reference.integer) << "; software " << Hex(software.product) << ", "
                << Hex(software.quotient) << ", " << Hex(software.integer);
  return false;
}

// Compares the software arithmetic with a reference on 400,000 seeded pairs
// of patterns, the same on every target; the reference may pass a pair by.
// Stops after ten differences.
template <typename ReferenceOf>
void CompareRandomPatterns(const char* name, ReferenceOf reference_of) {
  std::mt19937_64 random(80);
  int failures = 0;
  for (int i = 0; i < 400000 && failures < 10; ++i) {
    const Extended x = RandomPattern(random);
    const Extended y = RandomPattern(random);
    const std::optional<Reference> reference = reference_of(x, y);
    if (reference && !SameAsReference(name, x, y, *reference)) ++failures;
  }
}
#endif

#if defined(__x86_64__) || defined(__i386__)
struct X87Control {
  X87Control() {
    asm volatile("fnstcw %0" : "=m"(saved));
    const std::uint16_t control = 0x037F;
    asm volatile("fldcw %0" : : "m"(control));
  }
  ~X87Control() {
    asm volatile("fnclex");
    asm volatile("fldcw %0" : : "m"(saved));
  }
  std::uint16_t saved;
};

TEST(SoftExtended, SameBitsAsTheX87) {
  X87Control control;
  CompareRandomPatterns("x87", [](Extended x, Extended y) -> std::optional<Reference> {
    volatile long double a = HostValue(x);
    volatile long double b = HostValue(y);
    long double rounded = a;
    asm("frndint" : "+t"(rounded));
    return Reference{HostBits(a * b), HostBits(a / b), HostBits(rounded)};
  });
}
#elif LDBL_MANT_DIG == 113
// Binary128 holds every 80-bit pattern but the NaNs and infinities exactly,
// so the finite ones are compared here; the special values have rows above.
TEST(SoftExtended, SameBitsAsBinary128RoundedTo80Bits) {
  CompareRandomPatterns("binary128", [](Extended x, Extended y) -> std::optional<Reference> {
    const long double a = HostValue(x);
    const long double b = HostValue(y);
    if (!std::isfinite(a) || !std::isfinite(b) || a == 0 || b == 0) return std::nullopt;
    return Reference{HostBits(oracle::Times(a, b)), HostBits(oracle::Over(a, b)),
                     HostBits(std::nearbyint(a))};
  });
}
#endif

}  // namespace
}  // namespace number_text::detail
