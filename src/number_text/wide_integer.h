// 128-bit unsigned integers for the arithmetic of number_text
// (arithmetic.h), in portable C++: a product of two 64-bit words and a
// division of 128 bits by 64.
//
// Where the compiler has a 128-bit integer type (GCC and Clang on 64-bit
// targets) the product and the division use it, which is one instruction or
// a short library call; elsewhere (32-bit targets) they are put together from
// 32-bit halves. The portable forms are always compiled, so that tests
// compare them with the compiler's type where there is one.
#pragma once

#include <cstdint>

#if defined(__SIZEOF_INT128__) && !defined(MMMIL_PORTABLE_WIDE_INTEGER)
#define MMMIL_HAS_INT128 1
#endif

namespace number_text::detail {

struct Uint128 {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  friend constexpr bool operator==(Uint128, Uint128) = default;
};

// The number of leading zero bits of x != 0.
constexpr int LeadingZeros(std::uint64_t x) { return __builtin_clzll(x); }

namespace portable {

// a * b from four 32-bit products.
constexpr Uint128 Multiply(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a_low = a & 0xFFFFFFFF, a_high = a >> 32;
  const std::uint64_t b_low = b & 0xFFFFFFFF, b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t high_high = a_high * b_high;
  // Each sum stays below 2^64: (2^32 - 1)^2 + 2 * (2^32 - 1) = 2^64 - 1.
  const std::uint64_t middle = (low_low >> 32) + (high_low & 0xFFFFFFFF) + low_high;
  return {high_high + (high_low >> 32) + (middle >> 32), (middle << 32) | (low_low & 0xFFFFFFFF)};
}

// n / d with n.high < d, so that the quotient fits in 64 bits; *remainder is
// n mod d. Long division in base 2^32 on a normalised divisor (Knuth's
// algorithm D for a two-digit divisor): each quotient digit is estimated from
// the top digits and corrected at most twice.
constexpr std::uint64_t Divide(Uint128 n, std::uint64_t d, std::uint64_t* remainder) {
  constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
  const int shift = LeadingZeros(d);
  d <<= shift;
  std::uint64_t high = n.high << shift;
  std::uint64_t low = n.low << shift;
  if (shift != 0) high |= n.low >> (64 - shift);
  const std::uint64_t d_high = d >> 32, d_low = d & 0xFFFFFFFF;
  const std::uint64_t low_high = low >> 32, low_low = low & 0xFFFFFFFF;

  std::uint64_t q1 = high / d_high;
  std::uint64_t r = high - q1 * d_high;
  while (q1 >= kBase || q1 * d_low > r * kBase + low_high) {
    --q1;
    r += d_high;
    if (r >= kBase) break;
  }
  const std::uint64_t middle = high * kBase + low_high - q1 * d;  // wraps to the true rest

  std::uint64_t q0 = middle / d_high;
  r = middle - q0 * d_high;
  while (q0 >= kBase || q0 * d_low > r * kBase + low_low) {
    --q0;
    r += d_high;
    if (r >= kBase) break;
  }
  *remainder = (middle * kBase + low_low - q0 * d) >> shift;
  return q1 * kBase + q0;
}

}  // namespace portable

// a * b, exactly.
constexpr Uint128 Multiply(std::uint64_t a, std::uint64_t b) {
#ifdef MMMIL_HAS_INT128
  __extension__ using Builtin = unsigned __int128;
  const Builtin product = static_cast<Builtin>(a) * b;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
  return portable::Multiply(a, b);
#endif
}

// n / d with n.high < d; *remainder is n mod d.
constexpr std::uint64_t Divide(Uint128 n, std::uint64_t d, std::uint64_t* remainder) {
#ifdef MMMIL_HAS_INT128
  __extension__ using Builtin = unsigned __int128;
  const Builtin numerator = (static_cast<Builtin>(n.high) << 64) | n.low;
  const auto quotient = static_cast<std::uint64_t>(numerator / d);
  *remainder = n.low - quotient * d;  // modulo 2^64, which holds the remainder below d
  return quotient;
#else
  return portable::Divide(n, d, remainder);
#endif
}

// floor((2^128 - 1) / d) - 2^64 for a d with its top bit set: the reciprocal
// of d that DivideByReciprocal takes, below 2^64.
constexpr std::uint64_t Reciprocal(std::uint64_t d) {
  std::uint64_t remainder = 0;
  // 2^128 - 1 - 2^64 * d, whose high word ~d is below d.
  return portable::Divide({~d, ~std::uint64_t{0}}, d, &remainder);
}

// n / d with n.high < d and d's top bit set, by the reciprocal v of d: a
// multiplication gives a quotient at most 2 short, and the exact remainder
// then counts up the rest. *remainder is n mod d.
//
// With V = 2^64 + v = floor((2^128 - 1) / d) <= 2^128 / d, the estimate
// q' = floor(n.high * V / 2^64) is at most n.high * 2^64 / d <= n / d, and it
// is above n.high * 2^64 / d - 2 (V falls short of 2^128 / d by less than
// 1 + 1 / d), while n / d is below n.high * 2^64 / d + 2 (n.low < 2^64 <=
// 2d). So q' falls short of the quotient by 3 or less, and the remainder
// n - q' * d is below 4d < 2^66.
constexpr std::uint64_t DivideByReciprocal(Uint128 n, std::uint64_t d, std::uint64_t v,
                                           std::uint64_t* remainder) {
  std::uint64_t quotient = n.high + Multiply(n.high, v).high;
  const Uint128 product = Multiply(quotient, d);
  // n - product, modulo 2^128.
  Uint128 rest{n.high - product.high - (n.low < product.low ? 1 : 0), n.low - product.low};
  while (rest.high != 0 || rest.low >= d) {
    ++quotient;
    rest = {rest.high - (rest.low < d ? 1 : 0), rest.low - d};
  }
  *remainder = rest.low;
  return quotient;
}

// x shifted left by 0 <= count < 128 places; the bits above 128 are lost.
constexpr Uint128 ShiftLeft(Uint128 x, int count) {
  if (count == 0) return x;
  if (count >= 64) return {x.low << (count - 64), 0};
  return {(x.high << count) | (x.low >> (64 - count)), x.low << count};
}

// x + y, modulo 2^128.
constexpr Uint128 Add(Uint128 x, std::uint64_t y) {
  const std::uint64_t low = x.low + y;
  return {x.high + (low < y ? 1 : 0), low};
}

}  // namespace number_text::detail
