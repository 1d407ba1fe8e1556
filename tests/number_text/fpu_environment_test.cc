// Reading and rendering give the same bits under any rounding mode and x87
// precision, and leave the caller's control word and flags as found.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <functional>

#include "extended_matchers.h"
#include "number_text/fpu_scope.h"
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

// The x87 status word's six exception flags, read and set on the x87 itself:
// fetestexcept and feraiseexcept also see and set the SSE flags, which the
// scope does not touch.
constexpr std::uint16_t kInvalid = 0x01, kZeroDivide = 0x04, kInexact = 0x20;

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

// Each of these runs x87 arithmetic inside the scope, raising flags there.
// (The conversion by MmPerMil computes in integers and never reaches it.)
struct X87Operation {
  const char* name;
  std::function<void()> run;
};

const X87Operation kX87Operations[] = {
    {"the scope around an inexact division",
     [] {
       detail::FpuScope scope;
       volatile long double three = 3.0L;
       long double third = 1.0L / three;
       detail::FpuScope::Keep(third);
     }},
    {"reading a subnormal value",
     [] {
       long double value;
       TryReadNumber("1E-4950", '.', &value);
     }},
    {"rendering 1E4932", [] { RenderNumber(Extended{0x7FFE, 0xD72CB2A95C7EF6CD}.Value(), '.'); }},
};

// The flags and the control word the caller had are there again after the
// scope, whether no flag, one or two were set on entry.
TEST(FpuEnvironment, X87FlagsAndControlWordAreRestored) {
  const std::uint16_t original = ControlWord();
  const std::uint16_t control_words[] = {0x037F, 0x0A7F};  // default; 53-bit, upward
  const std::uint16_t entry_flags[] = {0, kZeroDivide, kZeroDivide | kInvalid};
  for (const X87Operation& operation : kX87Operations) {
    for (const std::uint16_t control : control_words) {
      for (const std::uint16_t flags : entry_flags) {
        SCOPED_TRACE(testing::Message() << operation.name << ", control word " << std::hex
                                        << control << ", flags " << flags);
        SetControlWord(control);
        SetX87Flags(flags);
        ASSERT_EQ(X87Flags(), flags);
        operation.run();
        const std::uint16_t flags_after = X87Flags();
        const std::uint16_t control_after = ControlWord();
        asm volatile("fnclex");
        SetControlWord(original);
        EXPECT_EQ(flags_after, flags);
        EXPECT_EQ(control_after, control);
      }
    }
  }
}

// The inexact division does raise a flag inside the scope: without the scope
// it is left set, so the test above reaches the restore.
TEST(FpuEnvironment, InexactDivisionRaisesAnX87Flag) {
  asm volatile("fnclex");
  volatile long double three = 3.0L;
  volatile long double third = 1.0L / three;
  (void)third;
  EXPECT_EQ(X87Flags() & kInexact, kInexact);
  asm volatile("fnclex");
}

}  // namespace
}  // namespace number_text
