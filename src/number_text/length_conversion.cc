// The conversion between millimetres and mils: one division or multiplication
// by MmPerMil, rounded once (arithmetic.h).
#include "number_text/arithmetic.h"
#include "number_text/number_text.h"

namespace number_text {
namespace {

constexpr detail::Divisor kMmPerMilDivisor(MmPerMil);

}  // namespace

// An operand that is not finite (an infinity, a NaN or an encoding that no
// arithmetic produces) gives a result that is not finite either.
bool MillimetresToMils(Extended millimetres, Extended* mils) {
  if (!millimetres.Finite()) return false;
  const Extended quotient = detail::Divide(millimetres, kMmPerMilDivisor);
  if (quotient.MaximalExponent()) return false;  // overflowed
  *mils = quotient;
  return true;
}

// The product is below mils in magnitude: it never overflows.
bool MilsToMillimetres(Extended mils, Extended* millimetres) {
  if (!mils.Finite()) return false;
  *millimetres = detail::Multiply(mils, MmPerMil);
  return true;
}

}  // namespace number_text
