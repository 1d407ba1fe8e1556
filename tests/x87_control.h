// The x87's default control word for the oracles of the tests: on x86 an
// X87Control object sets 0x037F (all faults masked, 64-bit precision, round
// to nearest) for its lifetime, then clears the exception flags and puts the
// caller's control word back, so that x87 arithmetic in between rounds as
// the 80-bit format prescribes whatever the test runner left. Elsewhere it
// does nothing.
#pragma once

#include <cstdint>

namespace number_text {

#if defined(__x86_64__) || defined(__i386__)
class X87Control {
 public:
  X87Control() {
    asm volatile("fnstcw %0" : "=m"(saved_) : : "memory");
    const std::uint16_t control = 0x037F;
    asm volatile("fldcw %0" : : "m"(control) : "memory");
  }
  ~X87Control() {
    asm volatile("fnclex" : : : "memory");
    asm volatile("fldcw %0" : : "m"(saved_) : "memory");
  }
  X87Control(const X87Control&) = delete;
  X87Control& operator=(const X87Control&) = delete;

 private:
  std::uint16_t saved_;
};
#else
class X87Control {
 public:
  X87Control() {}  // not defaulted: a const object needs a user-provided constructor
};
#endif

}  // namespace number_text
