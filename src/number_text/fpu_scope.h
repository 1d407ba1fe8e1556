// Runs number-text arithmetic under a known x87 state and leaves the caller's
// state as it was.
//
// Reading and rendering must give the same bits whatever the caller set
// (rounding, precision, unmasked faults) and must leave no exception flag
// behind. The scope switches the x87 control word to 0x037F (all faults
// masked, 64-bit precision, round to nearest) only when it differs, and on
// exit restores the control word and the six exception flags as found.
//
// Putting flags back is the costly part (fnclex takes tens of cycles, and
// fnstenv/fldenv far more), so the scope does it only when the arithmetic
// raised a flag that was clear at entry.
//
// The asm statements clobber memory so that the compiler keeps the protected
// arithmetic between them; the result must be passed to Keep() before the
// scope ends.
#pragma once

#include <cstdint>

namespace number_text::detail {

class FpuScope {
 public:
  static constexpr std::uint16_t kControlWord = 0x037F;
  static constexpr std::uint16_t kExceptionFlags = 0x003F;

  FpuScope() {
    asm volatile("fnstcw %0" : "=m"(saved_control_) : : "memory");
    asm volatile("fnstsw %0" : "=m"(saved_status_) : : "memory");
    if (saved_control_ != kControlWord) {
      const std::uint16_t control = kControlWord;
      asm volatile("fldcw %0" : : "m"(control) : "memory");
    }
  }

  ~FpuScope() {
    std::uint16_t status;
    asm volatile("fnstsw %0" : "=m"(status) : : "memory");
    // Arithmetic only ever sets flags.
    const bool raised = ((status & ~saved_status_) & kExceptionFlags) != 0;
    if (!raised) {
      // No flag was raised here, so there is nothing to put back.
    } else if ((saved_status_ & kExceptionFlags) == 0) {
      asm volatile("fnclex" : : : "memory");
    } else {
      // Puts back exactly the flags that were set at entry.
      struct {
        std::uint16_t control, pad0, status, pad1;
        std::uint32_t rest[5];
      } env;
      asm volatile("fnstenv %0" : "=m"(env) : : "memory");
      env.status = static_cast<std::uint16_t>((env.status & ~kExceptionFlags) |
                                              (saved_status_ & kExceptionFlags));
      asm volatile("fldenv %0" : : "m"(env) : "memory");
    }
    if (saved_control_ != kControlWord) {
      asm volatile("fldcw %0" : : "m"(saved_control_) : "memory");
    }
  }

  FpuScope(const FpuScope&) = delete;
  FpuScope& operator=(const FpuScope&) = delete;

  // Forces a value computed inside the scope to be complete before it ends.
  static void Keep(long double& value) { asm volatile("" : "+m"(value) : : "memory"); }

 private:
  std::uint16_t saved_control_;
  std::uint16_t saved_status_;
};

}  // namespace number_text::detail
