// number_text computes in integers only: its results do not depend on the
// rounding mode or the x87 precision a caller left, and it leaves the
// caller's control word and exception flags as found. Texts and values that
// an arithmetic in floating point would round, overflow or underflow on are
// read and rendered under every setting.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <string>

#include "extended_matchers.h"
#include "number_text/number_text.h"

#if defined(__x86_64__) || defined(__i386__)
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
    {"nearest, 64-bit", 0x037F}, {"upward", 0x0B7F},           {"downward", 0x077F},
    {"toward zero", 0x0F7F},     {"53-bit precision", 0x027F}, {"24-bit precision, upward", 0x087F},
};

TEST(FpuEnvironment, ResultsDoNotDependOnIt) {
  const std::uint16_t original = ControlWord();
  for (const Environment& env : kEnvironments) {
    SCOPED_TRACE(env.name);
    SetControlWord(env.control_word);
    Extended seed, tiny, huge, overflowing;
    const ReadError seed_error = TryReadNumber("2.54", '.', &seed);
    const ReadError tiny_error = TryReadNumber("1E-4950", '.', &tiny);
    const ReadError huge_error = TryReadNumber("1.18973149535723176502E4932", '.', &huge);
    const ReadError overflow_error = TryReadNumber("1.2E4932", '.', &overflowing);
    const std::string tie = RenderNumber({0x4000, 0xAB33333333333333}, '.');   // nearest 2.675
    const std::string even = RenderNumber({0x4031, 0x8C5AA79157580400}, '.');  // ...3456.125
    Extended mils, millimetres;
    const bool mils_finite = MillimetresToMils(Extended{0x4001, 0xA000000000000000}, &mils);
    const bool millimetres_finite = MilsToMillimetres(mils, &millimetres);
    const std::uint16_t after = ControlWord();
    SetControlWord(original);

    EXPECT_EQ(after, env.control_word);
    EXPECT_EQ(seed_error, ReadError::kNone);
    EXPECT_TRUE(SameBits(seed, Extended{0x4000, 0xA28F5C28F5C28F5C}));
    EXPECT_EQ(tiny_error, ReadError::kNone);
    EXPECT_TRUE(SameBits(tiny, Extended{0x0000, 0x0000000000000003}));
    EXPECT_EQ(huge_error, ReadError::kNone);
    EXPECT_TRUE(SameBits(huge, Extended{0x7FFE, 0xFFFFFFFFFFFFFFFC}));
    EXPECT_EQ(overflow_error, ReadError::kOverflow);
    EXPECT_EQ(tie, "2.68");
    EXPECT_EQ(even, "1234567890123456.12");
    EXPECT_TRUE(mils_finite);
    EXPECT_TRUE(SameBits(mils, Extended{0x4006, 0xC4D9B366CD9B366D}));  // 5 mm
    EXPECT_TRUE(millimetres_finite);
    EXPECT_TRUE(SameBits(millimetres, Extended{0x4001, 0xA000000000000000}));
  }
}

// The x87 status word's six exception flags, read and set on the x87 itself:
// fetestexcept and feraiseexcept also see and set the SSE flags.
constexpr std::uint16_t kInvalid = 0x01, kZeroDivide = 0x04;

std::uint16_t X87Flags() {
  std::uint16_t status;
  asm volatile("fnstsw %0" : "=m"(status));
  return status & 0x3F;
}

// Raises exactly the given flags (of kInvalid and kZeroDivide) with x87
// arithmetic, after clearing all of them.
void SetX87Flags(std::uint16_t flags) {
  asm volatile("fnclex");
  volatile long double zero = 0.0L;
  volatile long double one = 1.0L;
  if (flags & kZeroDivide) one = one / zero;
  if (flags & kInvalid) zero = zero / zero;
}

// Reading, rendering and converting values that an arithmetic in floating
// point would round (0.1), overflow on (1.2E4932) or underflow on (1E-4999,
// a subnormal value) leave every flag as found, x87 and SSE, whether none
// or some were set on entry.
TEST(FpuEnvironment, FlagsAreLeftAsFound) {
  const auto run = [] {
    Extended value, converted;
    TryReadNumber("0.1", '.', &value);
    TryReadNumber("1.2E4932", '.', &value);
    TryReadNumber("1E-4999", '.', &value);
    TryReadNumber("1E-4950", '.', &value);
    RenderNumber({0x0000, 0x0000000000000001}, '.');
    RenderNumber({0x7FFE, 0xD72CB2A95C7EF6CD}, '.');
    RenderNumber({0x4000, 0xA28F5C28F5C28F5C}, '.');
    MillimetresToMils({0x7FFE, 0xFFFFFFFFFFFFFFFF}, &converted);
    MilsToMillimetres({0x0000, 0x0000000000000013}, &converted);
  };
  std::feclearexcept(FE_ALL_EXCEPT);
  run();
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);

  std::feraiseexcept(FE_DIVBYZERO);
  run();
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_DIVBYZERO);
  std::feclearexcept(FE_ALL_EXCEPT);

  const std::uint16_t entry_flags[] = {0, kZeroDivide, kZeroDivide | kInvalid};
  for (const std::uint16_t flags : entry_flags) {
    SCOPED_TRACE(flags);
    SetX87Flags(flags);
    ASSERT_EQ(X87Flags(), flags);
    run();
    EXPECT_EQ(X87Flags(), flags);
  }
  asm volatile("fnclex");
}

}  // namespace
}  // namespace number_text
#endif
