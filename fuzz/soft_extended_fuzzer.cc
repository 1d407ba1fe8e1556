// Fuzzes the software arithmetic against the x87, bit for bit: the operations
// in which the software path and the x87 path differ (multiplication,
// division, rounding to an integer, and the power-of-ten scaling built on
// them); reading and rendering share every other step.
//
// Input: two 80-bit patterns of 10 bytes each (significand first, low byte
// first, then the exponent word), then two bytes of a scale n in -5200 ..
// 5200. Missing bytes are zero.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz_check.h"
#include "number_text/extended.h"
#include "number_text/fpu_scope.h"
#include "number_text/powers_of_ten.h"
#include "number_text/soft_extended.h"

namespace {

using number_text::Extended;

Extended PatternAt(const std::uint8_t* bytes) {
  Extended x;
  std::memcpy(&x.significand, bytes, 8);
  std::memcpy(&x.sign_exponent, bytes + 8, 2);
  return x;
}

void CheckSame(const char* what, Extended x, Extended y, Extended on_x87, Extended in_software) {
  CHECK(on_x87 == in_software,
        "%s of %04X %016llX and %04X %016llX: x87 %04X %016llX, software %04X %016llX", what,
        x.sign_exponent, static_cast<unsigned long long>(x.significand), y.sign_exponent,
        static_cast<unsigned long long>(y.significand), on_x87.sign_exponent,
        static_cast<unsigned long long>(on_x87.significand), in_software.sign_exponent,
        static_cast<unsigned long long>(in_software.significand));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t bytes[22] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  const Extended x = PatternAt(bytes);
  const Extended y = PatternAt(bytes + 10);
  std::uint16_t raw_scale;
  std::memcpy(&raw_scale, bytes + 20, 2);
  const int n = static_cast<int>(raw_scale % 10401) - 5200;

  long double product, quotient, integer;
  {
    number_text::detail::FpuScope scope;
    product = x.Value() * y.Value();
    quotient = x.Value() / y.Value();
    integer = x.Value();
    asm("frndint" : "+t"(integer));
    number_text::detail::FpuScope::Keep(product);
    number_text::detail::FpuScope::Keep(quotient);
    number_text::detail::FpuScope::Keep(integer);
  }
  CheckSame("product", x, y, Extended::Of(product), number_text::detail::SoftMultiply(x, y));
  CheckSame("quotient", x, y, Extended::Of(quotient), number_text::detail::SoftDivide(x, y));
  CheckSame("integer", x, x, Extended::Of(integer), number_text::detail::SoftRoundToInteger(x));
  // The scaling of reading and rendering, whose operands are positive and
  // normal or zero; the x87 path gives +0 and +infinity beyond its limit.
  Extended positive = x;
  positive.sign_exponent &= Extended::kExponentMask;
  if (positive.BiasedExponent() != 0 && positive.BiasedExponent() != Extended::kExponentMask &&
      (positive.significand & Extended::kIntegerBit) != 0) {
    long double on_x87;
    {
      number_text::detail::FpuScope scope;
      on_x87 = number_text::ScaleByPowerOfTen(positive.Value(), n);
      number_text::detail::FpuScope::Keep(on_x87);
    }
    CheckSame("scaling", positive, {0, static_cast<std::uint64_t>(n)}, Extended::Of(on_x87),
              number_text::ScaleInSoftware(positive, n));
  }
  return 0;
}
