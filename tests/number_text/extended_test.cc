// The one type that knows the 80-bit layout: its fields, the classes of
// value it tells apart, the sign, and the x87's memory image of a value,
// byte by byte on every processor.
#include "number_text/extended.h"

#include <gtest/gtest.h>

#include <cstring>

namespace number_text {
namespace {

struct Class {
  const char* name;
  Extended value;
  // Not a partition: zero implies finite, and all four are false for patterns the x87 treats as
  // invalid operands.
  bool zero, infinity, nan, finite;
};

// The integer bit, the significand's top bit, decides the odd rows. Clear under a nonzero
// exponent, it makes an unnormal, a pseudo-infinity or a pseudo-NaN, which belong to no class; set
// under exponent 0, it makes a pseudo-denormal, which still counts as finite.
constexpr Class kClasses[] = {
    {"zero", {0x0000, 0}, true, false, false, true},
    {"negative zero", {0x8000, 0}, true, false, false, true},
    {"subnormal", {0x0000, 1}, false, false, false, true},
    {"pseudo-denormal", {0x0000, 0x8000000000000000}, false, false, false, true},
    {"normal", {0x3FFF, 0x8000000000000000}, false, false, false, true},
    {"largest", {0x7FFE, 0xFFFFFFFFFFFFFFFF}, false, false, false, true},
    {"unnormal", {0x4000, 0x4000000000000000}, false, false, false, false},
    {"infinity", {0x7FFF, 0x8000000000000000}, false, true, false, false},
    {"negative infinity", {0xFFFF, 0x8000000000000000}, false, true, false, false},
    {"quiet NaN", {0x7FFF, 0xC000000000000000}, false, false, true, false},
    {"signalling NaN", {0xFFFF, 0x8000000000000001}, false, false, true, false},
    {"pseudo-infinity", {0x7FFF, 0x0000000000000000}, false, false, false, false},
    {"pseudo-NaN", {0x7FFF, 0x4000000000000000}, false, false, false, false},
};

TEST(Extended, ClassesOfValues) {
  for (const Class& row : kClasses) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.value.Zero(), row.zero);
    EXPECT_EQ(row.value.Infinity(), row.infinity);
    EXPECT_EQ(row.value.NaN(), row.nan);
    EXPECT_EQ(row.value.Finite(), row.finite);
  }
}

TEST(Extended, FieldsAndSign) {
  // The exponent 0x4000 less the bias 0x3FFF is 1 and the significand stands for 1.25, so the
  // magnitude is 1.25 * 2.
  constexpr Extended x{0xC000, 0xA000000000000000};  // -2.5
  // Checked at compile time, so these members must stay constexpr and a wrong result stops the
  // build.
  static_assert(x.sign_exponent() == 0xC000 && x.significand() == 0xA000000000000000);
  static_assert(x.Negative() && x.BiasedExponent() == 0x4000 && !x.ZeroExponent());
  static_assert(x.Magnitude() == Extended{0x4000, 0xA000000000000000});
  static_assert(x.Negated() == x.Magnitude() && x.Magnitude().Negated() == x);
  // WithSign sets the sign and does not flip it: a value already negative comes back unchanged.
  static_assert(x.WithSign(true) == x && !(x == x.Magnitude()));
  static_assert(Extended() == Extended{0x0000, 0});
  // Equal significands are not enough; the sign and exponent word is compared too.
  static_assert(!(Extended{0x0000, 1} == Extended{0x0001, 1}));
}

// The image is the x87's, the significand's lowest byte first, whatever the
// processor's own byte order.
TEST(Extended, ImageIsTheX87sByteForByte) {
  constexpr Extended x{0x3FF9, 0xD013A92A30553261};
  // Eight significand bytes, then 0x3FF9 as F9 3F. All ten bytes differ, so any swapped pair would
  // show.
  const unsigned char expected[Extended::kImageSize] = {0x61, 0x32, 0x55, 0x30, 0x2A,
                                                        0xA9, 0x13, 0xD0, 0xF9, 0x3F};
  unsigned char image[Extended::kImageSize] = {};
  x.ToImage(image);
  EXPECT_EQ(std::memcmp(image, expected, sizeof image), 0);
  // Read from the literal bytes and not from the image just written, so matching mistakes in the
  // two directions cannot cancel out.
  EXPECT_EQ(Extended::FromImage(expected), x);
  // The round trip must keep invalid patterns and NaN payloads as they are, without normalizing
  // them. Equality goes by bits, so a NaN row equals itself here, unlike a floating-point
  // comparison.
  for (const Class& row : kClasses) {
    row.value.ToImage(image);
    EXPECT_EQ(Extended::FromImage(image), row.value) << row.name;
  }
}

}  // namespace
}  // namespace number_text
