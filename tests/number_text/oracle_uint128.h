// An unsigned 128-bit integer for the test oracles, on every target: the
// compiler's own where it has one, else a plain two-word class written here.
// The class shares no code with the library's wide arithmetic, so an oracle
// built on it stays independent of what it checks; it is slow (division bit by
// bit) and meant for tests only.
#pragma once

#include <compare>
#include <cstdint>
#include <type_traits>

namespace oracle {

class Uint128Words {
 public:
  constexpr Uint128Words(std::uint64_t low = 0) : high_(0), low_(low) {}  // NOLINT: like an integer
  constexpr Uint128Words(std::uint64_t high, std::uint64_t low) : high_(high), low_(low) {}

  constexpr std::uint64_t High() const { return high_; }
  constexpr std::uint64_t Low() const { return low_; }
  // The low word, as an integer cast of the built-in type gives it.
  template <typename Integer>
  requires std::is_integral_v<Integer>
  explicit constexpr operator Integer() const { return static_cast<Integer>(low_); }

  friend constexpr bool operator==(const Uint128Words&, const Uint128Words&) = default;
  friend constexpr std::strong_ordering operator<=>(const Uint128Words&,
                                                    const Uint128Words&) = default;

  friend constexpr Uint128Words operator+(Uint128Words a, Uint128Words b) {
    const std::uint64_t low = a.low_ + b.low_;
    return {a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low};
  }
  friend constexpr Uint128Words operator-(Uint128Words a, Uint128Words b) {
    return {a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_};
  }
  // The product modulo 2^128, from four 32-bit partial products of the low
  // words and the low halves of the cross products.
  friend constexpr Uint128Words operator*(Uint128Words a, Uint128Words b) {
    const std::uint64_t a0 = a.low_ & 0xFFFFFFFF, a1 = a.low_ >> 32;
    const std::uint64_t b0 = b.low_ & 0xFFFFFFFF, b1 = b.low_ >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
    const std::uint64_t low = (middle << 32) | (p00 & 0xFFFFFFFF);
    const std::uint64_t high =
        p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32) + a.high_ * b.low_ + a.low_ * b.high_;
    return {high, low};
  }
  friend constexpr Uint128Words operator&(Uint128Words a, Uint128Words b) {
    return {a.high_ & b.high_, a.low_ & b.low_};
  }
  friend constexpr Uint128Words operator|(Uint128Words a, Uint128Words b) {
    return {a.high_ | b.high_, a.low_ | b.low_};
  }
  friend constexpr Uint128Words operator<<(Uint128Words a, int shift) {
    if (shift == 0) return a;
    if (shift >= 64) return {a.low_ << (shift - 64), 0};
    return {(a.high_ << shift) | (a.low_ >> (64 - shift)), a.low_ << shift};
  }
  friend constexpr Uint128Words operator>>(Uint128Words a, int shift) {
    if (shift == 0) return a;
    if (shift >= 64) return {0, a.high_ >> (shift - 64)};
    return {a.high_ >> shift, (a.low_ >> shift) | (a.high_ << (64 - shift))};
  }
  friend constexpr Uint128Words operator/(Uint128Words n, Uint128Words d) {
    Uint128Words remainder;
    return Divide(n, d, &remainder);
  }
  friend constexpr Uint128Words operator%(Uint128Words n, Uint128Words d) {
    Uint128Words remainder;
    Divide(n, d, &remainder);
    return remainder;
  }

  Uint128Words& operator+=(Uint128Words b) { return *this = *this + b; }
  Uint128Words& operator*=(Uint128Words b) { return *this = *this * b; }
  Uint128Words& operator<<=(int shift) { return *this = *this << shift; }
  Uint128Words& operator>>=(int shift) { return *this = *this >> shift; }
  Uint128Words& operator++() { return *this = *this + 1; }

 private:
  // Long division, one quotient bit at a time. The remainder stays below the
  // divisor, so when its top bit shifts out the 129-bit value exceeds the
  // divisor and the wrapped difference is the true one.
  static constexpr Uint128Words Divide(Uint128Words n, Uint128Words d, Uint128Words* remainder) {
    Uint128Words quotient, rest;
    for (int bit = 127; bit >= 0; --bit) {
      const bool carry = (rest.high_ >> 63) != 0;
      rest = (rest << 1) | ((n >> bit) & 1);
      if (carry || rest >= d) {
        rest = rest - d;
        quotient = quotient | (Uint128Words{1} << bit);
      }
    }
    *remainder = rest;
    return quotient;
  }

  std::uint64_t high_;
  std::uint64_t low_;
};

#ifdef __SIZEOF_INT128__
__extension__ using Uint128 = unsigned __int128;
#else
using Uint128 = Uint128Words;
#endif

}  // namespace oracle
