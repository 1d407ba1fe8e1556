// The 80-bit operations carried out in IEEE binary128 where long double is
// that format (64-bit ARM), as test oracles that share nothing with the
// library's integer arithmetic.
#pragma once

#include <cfloat>

#if LDBL_MANT_DIG == 113
#include <algorithm>
#include <cmath>

namespace oracle {

// Where long double is IEEE binary128 (64-bit ARM), each operation runs in
// binary128 and its result is rounded once more, to the 80-bit grid. 113 bits
// are too few for that second rounding alone to be the single rounding of the
// exact result: where the binary128 result falls exactly half-way between two
// 80-bit values, the sign of what binary128 dropped decides, found exactly
// with fma (the error of a product, a quotient's remainder) or with the
// two-sum of an addition.

// value + rest, where |rest| is below half a binary128 unit of value and
// only its sign is given, rounded to the nearest 80-bit value, ties to even:
// 64 significant bits, units of 2^-16445 below the normal range, infinity
// beyond it (both formats share the exponent range).
inline long double RoundTo80(long double value, int rest_sign) {
  if (value == 0 || !std::isfinite(value)) return value;
  const int unit = std::max(std::ilogb(value) - 63, -16445);
  long double whole = std::trunc(std::ldexp(value, -unit));  // at most 2^64 in magnitude
  const long double part = std::fabs(std::ldexp(value, -unit) - whole);
  const bool negative = value < 0;
  const int rest_outwards = negative ? -rest_sign : rest_sign;
  const bool outwards =
      part > 0.5L ||
      (part == 0.5L && (rest_outwards > 0 || (rest_outwards == 0 && std::fmod(whole, 2.0L) != 0)));
  if (outwards) whole += negative ? -1 : 1;
  return std::ldexp(whole, unit);
}

inline int SignOf(long double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

// Below 2^-16000 the error terms could fall below the binary128 range; the
// operands are then scaled up by 2^400, which changes no sign.
constexpr int kTiny = -16000;
constexpr int kLift = 400;

inline long double Times(long double a, long double b) {
  const long double q = a * b;
  if (q == 0 || !std::isfinite(q)) return q;
  const int lift = std::ilogb(q) < kTiny ? kLift : 0;
  const long double rest = std::fma(std::ldexp(a, lift), b, -std::ldexp(q, lift));
  return RoundTo80(q, SignOf(rest));
}

inline long double Over(long double a, long double b) {
  const long double q = a / b;
  if (q == 0 || !std::isfinite(q)) return q;
  const int lift = std::ilogb(q) < kTiny ? kLift : 0;
  // a - q * b is exact; the dropped part of the quotient is that over b.
  const long double remainder = std::fma(-std::ldexp(q, lift), b, std::ldexp(a, lift));
  return RoundTo80(q, SignOf(remainder) * SignOf(b));
}

inline long double Plus(long double a, long double d) {  // |a| >= |d| or a == 0
  const long double s = a + d;
  return RoundTo80(s, SignOf((a - s) + d));
}

}  // namespace oracle
#endif
