// Power-of-ten scaling, shared by reading and rendering.
//
// Three fixed tables hold the 80-bit values nearest to
//   small:  10^0 .. 10^31                 (indexed by m mod 32)
//   middle: 10^32, 10^64, .. 10^480        (indexed by (m div 32) mod 16, when not 0)
//   large:  10^512, 10^1024, .. 10^4608    (indexed by m div 512, when not 0)
// 10^0 .. 10^27 are exact (5^27 < 2^64 < 5^28); the rest are rounded to
// nearest, ties to even. tools/gen_powers_of_ten.py generates them with exact
// integer arithmetic.
#pragma once

#include <cstdint>

#include "number_text/binary_value.h"
#include "number_text/exact_powers_of_ten.h"
#include "number_text/extended.h"

namespace number_text {

inline constexpr int kSmallPowers = 32;
inline constexpr int kMiddlePowers = 16;  // entry 0 is unused
inline constexpr int kLargePowers = 10;   // entry 0 is unused
// From here on the scaling no longer uses the tables: |n| >= 5120 gives zero
// (n < 0) or infinity (n > 0).
inline constexpr int kScaleLimit = 5120;

// Table entries as bit patterns, index as above.
Extended SmallPowerOfTen(int index);
Extended MiddlePowerOfTen(int index);
Extended LargePowerOfTen(int index);

// value scaled by 10^n: value op small[m mod 32], then op middle[(m div 32)
// mod 16] when that index is not 0, then op large[m div 512] when not 0, with
// m = |n| and op multiplication for n > 0, division for n < 0. Each step is one
// operation rounded to nearest, ties to even; results below the normal range
// become subnormal or zero, results above it infinity (the caller sees the
// overflow in the result). On the x87 path it must run under
// detail::FpuScope.
Number ScaleByPowerOfTen(Number value, std::int64_t n);
// The same in integers (soft_extended.h), on any path: what ScaleByPowerOfTen
// is on the software path.
Extended ScaleInSoftware(Extended value, std::int64_t n);

// Up to this power, 10^n = 5^n * 2^n is exact in 80 bits (5^27 < 2^64 < 5^28).
inline constexpr int kExactPowers = detail::kExactPowerLimit;

// The same scaling in integer arithmetic, which leaves the floating-point unit
// alone: the same table entries in the same order, each step rounded the same
// way, with an unbounded exponent (the caller checks the range). It covers
// n >= -kExactPowers: multiplications for n > 0, and for n < 0 the one division
// by the exact 10^|n|, computed through a 128-bit reciprocal of 5^|n|. False
// when it cannot decide: n < -kExactPowers, n >= kScaleLimit, or (about once in
// 2^61 divisions) a quotient too close to a rounding boundary for the
// reciprocal to tell; ScaleByPowerOfTen then gives the result.
bool ScaleInIntegers(detail::BinaryValue value, int n, detail::BinaryValue* result);

}  // namespace number_text
