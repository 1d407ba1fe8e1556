// The conversion between millimetres and mils runs under the same x87 state
// as reading and rendering (FpuScope), so that its one rounding does not
// depend on the precision or rounding mode the caller left, and no exception
// flag it raises is left behind.
#include <cmath>

#include "number_text/fpu_scope.h"
#include "number_text/number_text.h"

namespace number_text {

bool MillimetresToMils(long double millimetres, long double* mils) {
  long double quotient;
  {
    detail::FpuScope scope;
    quotient = millimetres / MmPerMil;
    detail::FpuScope::Keep(quotient);
  }
  if (!std::isfinite(quotient)) return false;
  *mils = quotient;
  return true;
}

bool MilsToMillimetres(long double mils, long double* millimetres) {
  long double product;
  {
    detail::FpuScope scope;
    product = mils * MmPerMil;
    detail::FpuScope::Keep(product);
  }
  if (!std::isfinite(product)) return false;
  *millimetres = product;
  return true;
}

}  // namespace number_text
