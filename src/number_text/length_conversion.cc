// The conversion between millimetres and mils, in integers on both paths
// (soft_extended.h): the one rounding of the quotient or product does not
// depend on any floating-point unit or the precision and rounding mode a
// caller left there, and no exception flag is raised. On the x87 path this is
// also faster than the x87 division under FpuScope, whose putting back of the
// inexact flag costs more than the integer division.
#include "number_text/number_text.h"
#include "number_text/soft_extended.h"

namespace number_text {
namespace {

// result into *out, unless it is an infinity or a NaN.
bool StoreFinite(Extended result, Number* out) {
  if (result.BiasedExponent() == Extended::kExponentMask) return false;
  *out = result.Value();
  return true;
}

}  // namespace

bool MillimetresToMils(Number millimetres, Number* mils) {
  return StoreFinite(detail::SoftDivide(Extended::Of(millimetres), Extended::Of(MmPerMil)), mils);
}

bool MilsToMillimetres(Number mils, Number* millimetres) {
  return StoreFinite(detail::SoftMultiply(Extended::Of(mils), Extended::Of(MmPerMil)), millimetres);
}

}  // namespace number_text
