// Scaling by the powers of ten that are exact in 80 bits, 10^0 .. 10^27, in
// integer arithmetic: one rounding of the exact product or quotient, as the
// floating-point unit gives it, without touching the unit. Shared by the
// integer scaling of powers_of_ten.h and the short paths of reading and
// rendering.
#pragma once

#include <array>
#include <cstdint>

#include "number_text/binary_value.h"

namespace number_text::detail {

// 10^m = 5^m * 2^m is exact in 80 bits up to m = 27: 5^27 < 2^64 < 5^28.
inline constexpr int kExactPowerLimit = 27;

inline constexpr auto kPowersOfFive = [] {
  std::array<std::uint64_t, kExactPowerLimit + 1> table{};
  table[0] = 1;
  for (int m = 1; m <= kExactPowerLimit; ++m) table[m] = table[m - 1] * 5;
  return table;
}();
static_assert(kPowersOfFive[27] == 7450580596923828125u);  // below 2^63

// value * 10^m for 0 <= m <= 27: value * 5^m exactly in 128 bits (5^m < 2^63),
// then one rounding.
inline BinaryValue MultiplyByExactPowerOfTen(BinaryValue value, int m) {
  return Round(Multiply(value.significand, kPowersOfFive[m]), value.exponent + m);
}

// floor(2^shift / 5^m) for m = 1 .. kExactPowerLimit, with shift chosen so that
// the reciprocal has exactly 128 bits: shift = 127 + bit length of 5^m. Long
// division of 2^shift by 5^m, at compile time.
struct Reciprocal {
  Uint128 value;
  int shift;
};

constexpr Reciprocal ReciprocalOfPowerOfFive(int m) {
  const std::uint64_t divisor = kPowersOfFive[m];
  int length = 0;
  for (std::uint64_t d = divisor; d != 0; d >>= 1) ++length;
  const int shift = 127 + length;
  Uint128 quotient;
  std::uint64_t remainder = 0;  // below the divisor, so below 2^63
  for (int bit = shift; bit >= 0; --bit) {
    remainder = remainder * 2 + (bit == shift ? 1 : 0);
    quotient = ShiftLeft(quotient, 1);  // the quotient is below 2^128: only zeros leave
    if (remainder >= divisor) {
      remainder -= divisor;
      quotient.low |= 1;
    }
  }
  return {quotient, shift};
}

inline constexpr auto kReciprocals = [] {
  std::array<Reciprocal, kExactPowerLimit + 1> table{};  // entry 0 is unused
  for (int m = 1; m <= kExactPowerLimit; ++m) table[m] = ReciprocalOfPowerOfFive(m);
  return table;
}();

// 2^130 / 5 = 0.8 * 2^128 = 0xCCCC...CC.CC...
static_assert(kReciprocals[1].shift == 130 &&
              kReciprocals[1].value == Uint128{0xCCCCCCCCCCCCCCCC, 0xCCCCCCCCCCCCCCCC});

// A 192-bit integer, high word first.
struct Wide {
  std::uint64_t high, middle, low;
};

// a * b. Kept in 64-bit words: GCC spills 128-bit sums of 128-bit products
// to the stack.
inline Wide MultiplyWide(std::uint64_t a, Uint128 b) {
  const Uint128 low = Multiply(a, b.low);
  const Uint128 high = Multiply(a, b.high);
  std::uint64_t middle;
  const bool carry = __builtin_add_overflow(low.high, high.low, &middle);
  return {high.high + carry, middle, low.low};
}

// value / 10^m for 1 <= m <= kExactPowerLimit, one rounding of the exact quotient.
//
// value / 10^m = Y * 2^(exponent - m - shift) with Y = significand * 2^shift /
// 5^m, a number of 191 or 192 bits. The product X = significand * reciprocal
// lies in [2^190, 2^192) (both factors have their top bits set) and falls
// short of Y by less than the significand, below 2^64. Aligned so that its top
// bit is bit 191, X gives the 64-bit significand and, in the 64 bits below it,
// the part to round away; only those 128 bits are kept, which drops less than
// 2 units of that part. With the shortfall, below 2^65 after the alignment, or
// 2 units, the kept part falls short of Y's by less than 4 units, well inside
// the 8 held undecided. So unless it lies just below half (2^63), X rounds as
// Y does. Y is never exactly half way: that would need 5^m to divide the
// significand, and then Y is an exact multiple of the unit, which X approaches
// from just below and rounds up to.
inline bool DivideByExactPowerOfTen(BinaryValue value, int m, BinaryValue* result) {
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  constexpr std::uint64_t kUndecided = 8;
  const Reciprocal& reciprocal = kReciprocals[m];
  const Wide x = MultiplyWide(value.significand, reciprocal.value);
  // Both alignments are formed and one is chosen, which keeps a shift by a
  // computed count off the way to the result.
  const bool top_at_191 = (x.high >> 63) != 0;
  std::uint64_t significand = top_at_191 ? x.high : (x.high << 1) | (x.middle >> 63);
  const std::uint64_t below = top_at_191 ? x.middle : x.middle << 1;
  if (below - (kHalf - kUndecided) < kUndecided) return false;  // just below half
  int exponent = value.exponent - m - reciprocal.shift + 127 + static_cast<int>(top_at_191);
  significand += below >> 63;           // half or more: ties cannot occur, see above
  if (significand == 0) [[unlikely]] {  // up from all ones: the next power of two
    significand = kHalf;
    ++exponent;
  }
  *result = {significand, exponent};
  return true;
}

}  // namespace number_text::detail
