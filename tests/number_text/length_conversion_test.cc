// The conversion between millimetres and mils: one rounded division or
// multiplication by MmPerMil. The expected patterns were computed with exact
// rational arithmetic and rounded to 64 bits, ties to even.
#include <gtest/gtest.h>

#include "extended_matchers.h"
#include "number_text/number_text.h"

namespace number_text {
namespace {

// Checks the two length conversions bit for bit against a table of 80-bit patterns. Each row names
// an operand, a direction and the expected outcome, and a single loop runs the matching conversion
// on it. A conversion reports success through its return value and writes the number through a
// pointer, so both are checked, including that a failure writes nothing.
struct Conversion {
  const char* reason;
  // Sign and biased exponent, then the significand with its explicit integer bit: 0x4001 is
  // 2^(0x4001 - 0x3FFF) = 4, times 0xA000000000000000 / 2^63 = 1.25, gives 5.
  Extended from;
  bool to_mils;  // millimetres / MmPerMil, else mils * MmPerMil
  // The return value expected of the conversion; false both for an overflowing quotient and for an
  // operand that is no finite number.
  bool finite;
  // Compared only when finite is true; the other rows leave it empty.
  Extended to;
};

// The range rows come in pairs either side of a limit. Dividing {0x7FF9, 0xD013A92A30553261} by
// MmPerMil, which has the same significand and exponent 0x3FF9, gives exactly 2^(0x7FF9 - 0x3FF9)
// = 2^16384, while one unit less still fits. Likewise 20 * 0.0254 = 0.508 rounds to 1 unit and 19
// * 0.0254 = 0.4826 to 0.
constexpr Conversion kConversions[] = {
    {"5 mm: 196.8503937007874015769",
     {0x4001, 0xA000000000000000},
     true,
     true,
     {0x4006, 0xC4D9B366CD9B366D}},
    {"-5 mm: the exact negation",
     {0xC001, 0xA000000000000000},
     true,
     true,
     {0xC006, 0xC4D9B366CD9B366D}},
    {"1 mm", {0x3FFF, 0x8000000000000000}, true, true, {0x4004, 0x9D7AF5EBD7AF5EBE}},
    {"2.54 mm as read: exactly 100 mil",
     {0x4000, 0xA28F5C28F5C28F5C},
     true,
     true,
     {0x4005, 0xC800000000000000}},
    {"100 mil: 2.54 mm as read",
     {0x4005, 0xC800000000000000},
     false,
     true,
     {0x4000, 0xA28F5C28F5C28F5C}},
    {"1 mil is MmPerMil", {0x3FFF, 0x8000000000000000}, false, true, {0x3FF9, 0xD013A92A30553261}},
    {"the largest quotient below the range",
     {0x7FF9, 0xD013A92A30553260},
     true,
     true,
     {0x7FFE, 0xFFFFFFFFFFFFFFFF}},
    {"a quotient of exactly 2^16384 overflows", {0x7FF9, 0xD013A92A30553261}, true, false, {}},
    {"the largest value overflows", {0x7FFE, 0xFFFFFFFFFFFFFFFF}, true, false, {}},
    {"the largest value in mils",
     {0x7FFE, 0xFFFFFFFFFFFFFFFF},
     false,
     true,
     {0x7FF9, 0xD013A92A30553260}},
    {"1 unit / 0.0254: 39.37 units, still subnormal",
     {0x0000, 0x0000000000000001},
     true,
     true,
     {0x0000, 0x0000000000000027}},
    {"20 units * 0.0254 rounds up to 1 unit",
     {0x0000, 0x0000000000000014},
     false,
     true,
     {0x0000, 0x0000000000000001}},
    {"19 units * 0.0254 rounds down to zero",
     {0x0000, 0x0000000000000013},
     false,
     true,
     {0x0000, 0x0000000000000000}},
    {"the smallest normal in mils turns subnormal",
     {0x0001, 0x8000000000000000},
     false,
     true,
     {0x0000, 0x03404EA4A8C154CA}},
    {"negative zero stays negative",
     {0x8000, 0x0000000000000000},
     false,
     true,
     {0x8000, 0x0000000000000000}},
    {"zero mm is zero mil", {0x0000, 0x0000000000000000}, true, true, {0x0000, 0x0000000000000000}},
    {"a pseudo-denormal reads with the unit of biased exponent 1",
     {0x0000, 0x8000000000000000},
     true,
     true,
     {0x0006, 0x9D7AF5EBD7AF5EBE}},
    // Operands that are not finite give no number.
    {"infinity", {0x7FFF, 0x8000000000000000}, true, false, {}},
    {"negative infinity in mils", {0xFFFF, 0x8000000000000000}, false, false, {}},
    {"a NaN", {0x7FFF, 0xC000000000000000}, false, false, {}},
    {"an unnormal: exponent field set, integer bit clear",
     {0x4000, 0x4000000000000000},
     true,
     false,
     {}},
};

TEST(LengthConversion, OneRoundingOfTheExactResult) {
  for (const Conversion& row : kConversions) {
    SCOPED_TRACE(row.reason);
    // A marker that no finite row expects as its result, so a conversion that returns true without
    // writing is noticed too.
    Extended result = FromDouble(1.0);
    const bool finite =
        row.to_mils ? MillimetresToMils(row.from, &result) : MilsToMillimetres(row.from, &result);
    EXPECT_EQ(finite, row.finite);
    // Branches on the expected flag, not the returned one, so a wrong return value doesn't change
    // which pattern is compared.
    if (row.finite) {
      EXPECT_TRUE(SameBits(result, row.to));
    } else {
      EXPECT_TRUE(SameBits(result, FromDouble(1.0))) << "left untouched";
    }
  }
}

}  // namespace
}  // namespace number_text
