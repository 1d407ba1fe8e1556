// Reading and rendering give the same bits under any rounding mode and x87
// precision, and leave the caller's control word and flags as found.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>

#include "extended_matchers.h"
#include "number_text/number_text.h"

namespace number_text {
namespace {

std::uint16_t ControlWord() {
  std::uint16_t control;
  asm volatile("fnstcw %0" : "=m"(control));
  return control;
}

void SetControlWord(std::uint16_t control) { asm volatile("fldcw %0" : : "m"(control)); }

struct Environment {
  const char* name;
  std::uint16_t control_word;  // x87: masks, precision, rounding
};

// 0x037F is Linux's default (nearest, 64-bit); the others change the
// rounding (bits 10-11) or narrow the precision (bits 8-9).
constexpr Environment kEnvironments[] = {
    {"nearest, 64-bit", 0x037F},
    {"upward", 0x0B7F},
    {"downward", 0x077F},
    {"toward zero", 0x0F7F},
    {"53-bit precision", 0x027F},
    {"24-bit precision, upward", 0x087F},
};

TEST(FpuEnvironment, ResultsDoNotDependOnIt) {
  const std::uint16_t original = ControlWord();
  for (const Environment& env : kEnvironments) {
    SCOPED_TRACE(env.name);
    SetControlWord(env.control_word);
    long double seed = 0, tiny = 0, huge = 0;
    const ReadError seed_error = TryReadNumber("2.54", '.', &seed);
    const ReadError tiny_error = TryReadNumber("1E-4950", '.', &tiny);
    const ReadError huge_error = TryReadNumber("1.18973149535723176502E4932", '.', &huge);
    const ReadError overflow_error = TryReadNumber("1.2E4932", '.', &huge);
    const std::string tie = RenderNumber(0xAB33333333333333p-62L, '.');  // nearest 2.675
    const std::string even = RenderNumber(1234567890123456.125L, '.');
    long double mils = 0, millimetres = 0;
    const bool mils_finite = MillimetresToMils(Extended{0x4001, 0xA000000000000000}.Value(), &mils);
    const bool millimetres_finite = MilsToMillimetres(mils, &millimetres);
    const std::uint16_t after = ControlWord();
    SetControlWord(original);

    EXPECT_EQ(after, env.control_word);
    EXPECT_EQ(seed_error, ReadError::kNone);
    EXPECT_TRUE(SameBits(seed, Extended{0x4000, 0xA28F5C28F5C28F5C}));
    EXPECT_EQ(tiny_error, ReadError::kNone);
    EXPECT_TRUE(SameBits(tiny, Extended{0x0000, 0x0000000000000003}));
    EXPECT_EQ(huge_error, ReadError::kNone);
    EXPECT_EQ(overflow_error, ReadError::kOverflow);
    EXPECT_EQ(tie, "2.68");
    EXPECT_EQ(even, "1234567890123456.12");
    EXPECT_TRUE(mils_finite);
    EXPECT_TRUE(SameBits(mils, Extended{0x4006, 0xC4D9B366CD9B366D}));  // 5 mm
    EXPECT_TRUE(millimetres_finite);
    EXPECT_TRUE(SameBits(millimetres, Extended{0x4001, 0xA000000000000000}));
  }
}

TEST(FpuEnvironment, FlagsAreLeftAsFound) {
  long double value;
  std::feclearexcept(FE_ALL_EXCEPT);
  TryReadNumber("0.1", '.', &value);                  // inexact
  TryReadNumber("1.2E4932", '.', &value);             // overflow
  TryReadNumber("1E-4999", '.', &value);              // underflow
  RenderNumber(std::numeric_limits<long double>::denorm_min(), '.');
  RenderNumber(Extended{0x4000, 0xA28F5C28F5C28F5C}.Value(), '.');
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);

  std::feraiseexcept(FE_DIVBYZERO);
  TryReadNumber("1.2E4932", '.', &value);
  RenderNumber(0.1L, '.');
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_DIVBYZERO);
  std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
}  // namespace number_text
