// The conversion between millimetres and mils. On the x87 path it runs under
// the same x87 state as reading and rendering (FpuScope), so that its one
// rounding does not depend on the precision or rounding mode the caller left,
// and no exception flag it raises is left behind; on the software path it is
// integer arithmetic.
#include "number_text/number_text.h"

#ifdef MMMIL_SOFT_EXTENDED
#include "number_text/soft_extended.h"
#else
#include <cmath>

#include "number_text/fpu_scope.h"
#endif

namespace number_text {
namespace {

#ifdef MMMIL_SOFT_EXTENDED
// result into *out, unless it is an infinity or a NaN.
bool StoreFinite(Extended result, Number* out) {
  if (result.BiasedExponent() == Extended::kExponentMask) return false;
  *out = result.Value();
  return true;
}
#endif

}  // namespace

#ifdef MMMIL_SOFT_EXTENDED
bool MillimetresToMils(Number millimetres, Number* mils) {
  return StoreFinite(detail::SoftDivide(Extended::Of(millimetres), Extended::Of(MmPerMil)), mils);
}

bool MilsToMillimetres(Number mils, Number* millimetres) {
  return StoreFinite(detail::SoftMultiply(Extended::Of(mils), Extended::Of(MmPerMil)), millimetres);
}
#else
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
#endif

}  // namespace number_text
