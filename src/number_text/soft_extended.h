// The 80-bit extended arithmetic that the number rules use, in integers only:
// multiplication, division and rounding to an integer of 80-bit patterns,
// each giving the bits that the x87 gives under the control word 0x037F (all
// faults masked, 64-bit precision, round to nearest, ties to even).
//
// Finite results are rounded once, with gradual underflow: a result below the
// normal range is rounded on the subnormal grid (biased exponent 0, no integer
// bit), and one that rounds up to the smallest normal value becomes it. A
// result beyond the largest finite value is infinity. Zeros, infinities and
// NaNs follow the x87 with masked faults: a NaN operand gives that NaN made
// quiet (of two, the one with the larger significand), 0 * inf, 0 / 0 and
// inf / inf give the x87's default NaN (sign set, significand C000...), and a
// finite non-zero value divided by zero gives an infinity. Encodings that no
// arithmetic produces (an exponent field other than 0 with the integer bit
// clear) count as invalid operands and give the default NaN; a subnormal
// pattern with the integer bit set is read as the x87 reads it.
//
// No floating-point type is used, so the results do not depend on any
// floating-point unit or its settings, and no exception flag is raised.
#pragma once

#include "number_text/extended.h"

namespace number_text::detail {

Extended SoftMultiply(Extended x, Extended y);
Extended SoftDivide(Extended x, Extended y);
// x rounded to an integer, ties to even, keeping its sign (frndint).
Extended SoftRoundToInteger(Extended x);

}  // namespace number_text::detail
