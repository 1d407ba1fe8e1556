// The common forms of a field text are read in one pass (TryReadNumber);
// every other text in two stages: the syntax fills a DecimalText, then the
// value is computed from it. All of it is linear in the length of the text.
//
// The value is computed in integers (binary_value.h) whenever the scale is at
// least -27, which covers every typical field text; smaller scales, where
// division by rounded powers of ten can give subnormal values, run on the
// floating-point unit. Both give the same bits: every operation rounds the
// same way.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "number_text/binary_value.h"
#include "number_text/number_text.h"
#include "number_text/powers_of_ten.h"
#ifdef MMMIL_SOFT_EXTENDED
#include "number_text/soft_extended.h"
#else
#include "number_text/fpu_scope.h"
#endif

namespace number_text {
namespace {

using detail::BinaryValue;

// The syntax elements of an accepted text.
struct DecimalText {
  bool negative;
  std::string_view integer_digits;
  std::string_view fraction_digits;
  int exponent;  // |exponent| <= 4999
  // The first kSafeDigits digits (all of them, if fewer) as one integer.
  std::uint64_t mantissa;
};

// 19 digits are below 10^19 < 2^64.
constexpr std::size_t kSafeDigits = 19;

// Exponent digits are read while the exponent so far is below this; a digit
// left over after it is reached means the magnitude is 5000 or more.
constexpr int kExponentReadLimit = 500;

// The largest finite number value is just below 2^(kMaxExponent + 1).
constexpr int kMaxExponent = Extended::kExponentMask - 1 - Extended::kExponentBias;

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the 8 characters at p are all digits. A byte below "0" sets its own
// top bit in word - 0x30..., a byte above "9" its own in word + 0x46...; a
// borrow or carry between bytes starts only at such a byte.
bool EightDigitsAt(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return (((word + 0x4646464646464646) | (word - 0x3030303030303030)) & 0x8080808080808080) == 0;
}

std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// The value of 8 digit characters, the first the most significant: the pairs,
// then the quadruples, then the halves of a little-endian word are combined
// with one multiplication each.
std::uint32_t EightDigits(const char* digits) {
  std::uint64_t word;
  std::memcpy(&word, digits, 8);
  word -= 0x3030303030303030;                          // bytes 0..9
  word = (word * 10) + (word >> 8);                    // pairs in bytes 0, 2, 4, 6
  constexpr std::uint64_t kMask = 0x000000FF000000FF;  // pairs 0 and 2 of each half
  constexpr std::uint64_t kHundredAndMillion = 100 + (std::uint64_t{1000000} << 32);
  constexpr std::uint64_t kOneAndTenThousand = 1 + (std::uint64_t{10000} << 32);
  word =
      (((word & kMask) * kHundredAndMillion) + (((word >> 16) & kMask) * kOneAndTenThousand)) >> 32;
  return static_cast<std::uint32_t>(word);
}

// exact * 10^n + the n digits, for digits that keep it below 2^64.
inline __attribute__((always_inline)) std::uint64_t AppendDigits(std::uint64_t exact,
                                                                 std::string_view digits) {
  const char* p = digits.data();
  const char* const end = p + digits.size();
  for (; end - p >= 8; p += 8) exact = exact * 100'000'000 + EightDigits(p);
  for (; p != end; ++p) exact = exact * 10 + static_cast<unsigned>(*p - '0');
  return exact;
}

// The first kSafeDigits digits of the two parts as one integer.
std::uint64_t FirstDigits(std::string_view integer_digits, std::string_view fraction_digits) {
  const std::size_t from_integer = std::min(integer_digits.size(), kSafeDigits);
  const std::uint64_t mantissa = AppendDigits(0, integer_digits.substr(0, from_integer));
  return AppendDigits(mantissa, fraction_digits.substr(0, kSafeDigits - from_integer));
}

// The digits from p on, each appended to *mantissa, eight at a time where it
// can; gives the end of the digits. The mantissa wraps beyond 19 digits.
inline __attribute__((always_inline)) const char* ScanDigits(const char* p, const char* end,
                                                             std::uint64_t* mantissa) {
  std::uint64_t m = *mantissa;
  while (end - p >= 8 && EightDigitsAt(p)) {
    m = m * 100'000'000 + EightDigits(p);
    p += 8;
  }
  for (; p != end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) break;
    m = m * 10 + digit;
  }
  *mantissa = m;
  return p;
}

// One pass over the text, which also gathers the mantissa of a text of up to
// 19 digits; a longer one has it gathered again from its first 19 digits.
//
// A NUL ends the text: no element takes it, so the scan stops there, and the
// text is accepted when nothing but the NUL and what follows it is left.
inline __attribute__((always_inline)) ReadError ParseSyntax(std::string_view text, char separator,
                                                            DecimalText* out) {
  const char* p = text.data();
  const char* const end = p + text.size();
  std::uint64_t mantissa = 0;

  while (p != end && *p == ' ') ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* const integer_begin = p;
  p = ScanDigits(p, end, &mantissa);
  const std::string_view integer_digits(integer_begin, static_cast<std::size_t>(p - integer_begin));
  std::string_view fraction_digits;
  bool has_separator = false;
  if (p != end && *p == separator && separator != '\0') {
    has_separator = true;
    const char* const fraction_begin = ++p;
    p = ScanDigits(p, end, &mantissa);
    fraction_digits =
        std::string_view(fraction_begin, static_cast<std::size_t>(p - fraction_begin));
  }
  if (integer_digits.empty() && !has_separator) return ReadError::kNoMantissa;

  int exponent = 0;
  if (p != end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool negative_exponent = false;
    if (p != end && (*p == '+' || *p == '-')) negative_exponent = *p++ == '-';
    while (p != end && IsDigit(*p) && exponent < kExponentReadLimit) {
      exponent = exponent * 10 + (*p++ - '0');
    }
    if (p != end && IsDigit(*p)) return ReadError::kExponentTooLarge;
    if (negative_exponent) exponent = -exponent;
  }

  if (p != end) {
    while (p != end && *p == ' ') ++p;
    if (p != end && *p != '\0') return ReadError::kUnexpectedChar;
  }

  if (integer_digits.size() + fraction_digits.size() > kSafeDigits) {
    mantissa = FirstDigits(integer_digits, fraction_digits);
  }
  *out = {negative, integer_digits, fraction_digits, exponent, mantissa};
  return ReadError::kNone;
}

// Whether q, with `rest` units of 1/2^k below it, rounds up: adding rest + (q's
// last bit) + 2^(k-1) - 1 carries into bit k exactly when the rest is above
// half, or half with q odd.
constexpr std::uint64_t RoundingCarry(std::uint64_t q, std::uint64_t rest, int k) {
  return (rest + (q & 1) + (std::uint64_t{1} << (k - 1)) - 1) >> k;
}

// The rounding increments of TimesTen, one bit for each value of the last bits
// of the significand s: q = s + s / 4 takes its last bits from them, and the
// rest below q is made of them. Bit j of kTimesTenUp[0] is for s & 7 = j when
// the sum has no carry (q's bit 0, the two quarters below), of kTimesTenUp[1]
// for s & 15 = j when it has one (q's bit 1, bit 0 and the two quarters below).
inline constexpr std::uint64_t kTimesTenUp[2] = {
    [] {
      std::uint64_t bits = 0;
      for (std::uint64_t low = 0; low < 8; ++low) {
        bits |= RoundingCarry(low + (low >> 2), low & 3, 2) << low;
      }
      return bits;
    }(),
    [] {
      std::uint64_t bits = 0;
      for (std::uint64_t low = 0; low < 16; ++low) {
        const std::uint64_t q = low + (low >> 2);
        bits |= RoundingCarry(q >> 1, ((q & 1) << 2) | (low & 3), 3) << low;
      }
      return bits;
    }(),
};

// A * 10, rounded; A >= 1. 10 * significand = 8 * (significand + significand
// / 4), and that sum is q + the two bits shifted out, in quarters, where q =
// significand + significand / 4 has 64 bits or, with a carry, 65. Each step
// of a long accumulation comes here, one after another, so the rounding
// increment is looked up from the significand's last bits, beside the sum
// rather than after it.
inline __attribute__((always_inline)) BinaryValue TimesTen(BinaryValue a) {
  constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
  const std::uint64_t s = a.significand;
  std::uint64_t q;
  int exponent = a.exponent + 3;
  std::uint64_t up;
  if (!__builtin_add_overflow(s, s >> 2, &q)) {
    up = (kTimesTenUp[0] >> (s & 7)) & 1;
  } else {  // 2^64 + q, halved: the bit shifted out joins the rest, now in eighths
    q = kTopBit | (q >> 1);
    up = (kTimesTenUp[1] >> (s & 15)) & 1;
    ++exponent;
  }
  if ((q += up) == 0) [[unlikely]] {  // up from all ones: the next power of two
    q = kTopBit;
    ++exponent;
  }
  return {q, exponent};
}

// What AddDigit adds to a significand, by [exponent][digit][significand's
// last bit]: the whole units of d / 2^e, and one more where the rest rounds
// up. The sum's last bit is that of significand ^ whole; for e = 0 nothing is
// left below the units.
inline constexpr auto kDigitIncrement = [] {
  std::array<std::array<std::array<std::uint8_t, 2>, 10>, 5> table{};
  for (int e = 0; e < 5; ++e) {
    for (unsigned digit = 0; digit < 10; ++digit) {
      for (std::uint64_t last = 0; last < 2; ++last) {
        const std::uint64_t whole = digit >> e;
        const std::uint64_t rest = digit & ((1u << e) - 1);
        const std::uint64_t up = e == 0 ? 0 : RoundingCarry(last ^ whole, rest, e);
        table[e][digit][last] = static_cast<std::uint8_t>(whole + up);
      }
    }
  }
  return table;
}();

// A + d for a digit d, rounded; A >= 2^63, so that its exponent e is 0 or
// more. In units of the last place the sum is significand + d / 2^e, rounded
// by adding the increment looked up above. From an exponent of 5 on, half a
// unit is 16 or more, above any digit, and the sum rounds back to A.
inline __attribute__((always_inline)) BinaryValue AddDigit(BinaryValue a, unsigned digit) {
  if (a.exponent >= 5) return a;
  const int e = a.exponent;
  std::uint64_t sum;
  if (__builtin_add_overflow(a.significand, kDigitIncrement[e][digit][a.significand & 1], &sum))
      [[unlikely]] {
    // The sum carried out of 64 bits: round the exact sum once instead.
    return detail::Round(detail::Add(detail::ShiftLeft({0, a.significand}, e), digit), 0);
  }
  return {sum, e};
}

// A := A * 10 + d for the count digits digit(0), digit(1), ..., each
// operation rounded to nearest, from A = exact, the value of the digits before
// them. While A * 10 + d fits in 64 bits those operations are exact and run on
// a plain integer. Once A's exponent reaches 5 a digit no longer changes it:
// only the rounded multiplications remain, one for each digit left, whatever
// it is. zero: every digit is 0, and *accumulated is not set.
template <typename DigitAt>
inline __attribute__((always_inline)) ReadError Accumulate(std::uint64_t exact, std::size_t count,
                                                           DigitAt digit, BinaryValue* accumulated,
                                                           bool* zero) {
  // exact * 10 + d < 2^64 = 10 * kTenthOfTop + 6.
  constexpr std::uint64_t kTenthOfTop = 1844674407370955161;
  std::size_t i = 0;
  for (; i < count; ++i) {
    const unsigned d = digit(i);
    if (exact > kTenthOfTop || (exact == kTenthOfTop && d > 5)) break;
    exact = exact * 10 + d;
  }
  *zero = exact == 0;  // then no digit was left: 0 * 10 + d never overflows
  if (exact == 0) return ReadError::kNone;
  BinaryValue a = detail::FromInteger(exact);
  for (; i < count && a.exponent < 5; ++i) a = AddDigit(TimesTen(a), digit(i));
  // A only grows, by a factor of 10 less a rounding each time: from A >= 1,
  // 4933 more steps go beyond the range whatever A is. Fewer steps, 4 binary
  // places at most each, keep the exponent far inside an int, so the range
  // is checked once, at the end.
  if (count - i >= 4933) return ReadError::kOverflow;
  for (std::size_t n = count - i; n != 0; --n) a = TimesTen(a);
  if (a.UnbiasedExponent() > kMaxExponent) return ReadError::kOverflow;
  *accumulated = a;
  return ReadError::kNone;
}

// Writes the bits of x into *value. On the x87 path with integer stores:
// going through the floating-point unit would cost a load and a store for
// nothing.
void Store(Extended x, Number* value) {
#ifdef MMMIL_SOFT_EXTENDED
  *value = x.Value();
#else
  auto* bytes = reinterpret_cast<unsigned char*>(value);
  std::memcpy(bytes, &x.significand, sizeof x.significand);
  std::memcpy(bytes + sizeof x.significand, &x.sign_exponent, sizeof x.sign_exponent);
#endif
}

// Stores a zero with the text's sign: zero times any power of ten stays zero.
ReadError StoreZero(bool negative, Number* value) {
  Store({negative ? Extended::kSignBit : std::uint16_t{0}, 0}, value);
  return ReadError::kNone;
}

// A * 10^scale, with the sign, into *value, or the rejection of a product
// beyond the range. Integers where they can give the result, the
// floating-point unit for the rest.
__attribute__((noinline)) ReadError ScaleAccumulated(BinaryValue a, std::int64_t scale,
                                                     bool negative, Number* value) {
  BinaryValue scaled;
  if (scale >= -kExactPowers && ScaleInIntegers(a, static_cast<int>(scale), &scaled)) {
    // Only multiplications can leave the range, and only upwards.
    if (scaled.UnbiasedExponent() > kMaxExponent) return ReadError::kOverflow;
    Store(detail::ToExtended(scaled, negative), value);
    return ReadError::kNone;
  }

#ifdef MMMIL_SOFT_EXTENDED
  Extended v = ScaleInSoftware(detail::ToExtended(a, false), scale);
  if (v.BiasedExponent() == Extended::kExponentMask) return ReadError::kOverflow;
  if (negative) v.sign_exponent |= Extended::kSignBit;
  Store(v, value);
#else
  detail::FpuScope scope;
  long double v = ScaleByPowerOfTen(detail::ToExtended(a, false).Value(), scale);
  if (std::isinf(v)) return ReadError::kOverflow;
  if (negative) v = -v;
  detail::FpuScope::Keep(v);
  *value = v;
#endif
  return ReadError::kNone;
}

// The same, with the common case of an exact power of ten taken here.
inline __attribute__((always_inline)) ReadError Scale(BinaryValue a, std::int64_t scale,
                                                      bool negative, Number* value) {
  if (scale < 0) {
    if (scale < -kExactPowers || !detail::DivideByExactPowerOfTen(a, static_cast<int>(-scale), &a))
        [[unlikely]] {
      return ScaleAccumulated(a, scale, negative, value);
    }
  } else if (scale > 0) {
    if (scale > kExactPowers) [[unlikely]] {
      return ScaleAccumulated(a, scale, negative, value);
    }
    a = detail::MultiplyByExactPowerOfTen(a, static_cast<int>(scale));
    if (a.UnbiasedExponent() > kMaxExponent) [[unlikely]] {
      return ReadError::kOverflow;
    }
  }
  Store(detail::ToExtended(a, negative), value);
  return ReadError::kNone;
}

// The value of an accepted text by the whole rule.
__attribute__((noinline)) ReadError ComputeValue(const DecimalText& text, Number* value) {
  std::string_view integer = text.integer_digits;
  std::string_view fraction = text.fraction_digits;
  const std::size_t from_integer = std::min(integer.size(), kSafeDigits);
  integer.remove_prefix(from_integer);
  fraction.remove_prefix(std::min(fraction.size(), kSafeDigits - from_integer));
  const auto digit = [integer, fraction](std::size_t i) {
    const char c = i < integer.size() ? integer[i] : fraction[i - integer.size()];
    return static_cast<unsigned>(c - '0');
  };
  BinaryValue a;
  bool zero;
  if (const ReadError error =
          Accumulate(text.mantissa, integer.size() + fraction.size(), digit, &a, &zero);
      error != ReadError::kNone) {
    return error;
  }
  if (zero) return StoreZero(text.negative, value);
  return Scale(a, text.exponent - static_cast<std::int64_t>(text.fraction_digits.size()),
               text.negative, value);
}

// Any text, by the two stages.
__attribute__((noinline)) ReadError ReadAnyText(std::string_view text, char separator,
                                                Number* value) {
  DecimalText parsed;
  if (const ReadError error = ParseSyntax(text, separator, &parsed); error != ReadError::kNone) {
    return error;
  }
  return ComputeValue(parsed, value);
}

// A text whose fraction goes on, from `digits` to `end`, beyond `exact`, the
// value of the digits before.
__attribute__((noinline)) ReadError ReadLongFraction(std::uint64_t exact, const char* digits,
                                                     const char* end, std::int64_t scale,
                                                     bool negative, Number* value) {
  const auto digit = [digits](std::size_t i) { return static_cast<unsigned>(digits[i] - '0'); };
  BinaryValue a;
  bool zero;
  if (const ReadError error =
          Accumulate(exact, static_cast<std::size_t>(end - digits), digit, &a, &zero);
      error != ReadError::kNone) {
    return error;
  }
  if (zero) return StoreZero(negative, value);
  return Scale(a, scale, negative, value);
}

}  // namespace

// The texts a user types are read here in one pass that keeps everything in
// registers: leading blanks, a sign, at most 19 integer digits, the separator
// and any number of digits, an exponent, and nothing after it. The elements
// are taken in ParseSyntax's order, so a text read here reads alike there.
// Every other form goes to ReadAnyText. The rarer cases leave by tail calls,
// with everything they need in argument registers.
ReadError TryReadNumber(std::string_view text, char separator, Number* value) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  // Reads every other form by the two stages, syntax then value.
  const auto read_any_text = [begin, end, separator, value] {
    return ReadAnyText(std::string_view(begin, static_cast<std::size_t>(end - begin)), separator,
                       value);
  };
  const auto digit_at = [&p, end](unsigned* digit) {
    if (p == end) return false;
    *digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    return *digit < 10;
  };

  while (p != end && *p == ' ') ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  std::uint64_t mantissa = 0;
  const char* const integer_begin = p;
  for (unsigned digit; digit_at(&digit); ++p) mantissa = mantissa * 10 + digit;
  const std::ptrdiff_t integer_size = p - integer_begin;
  if (integer_size > static_cast<std::ptrdiff_t>(kSafeDigits)) [[unlikely]] {
    return read_any_text();
  }
  std::ptrdiff_t fraction_size = 0;
  std::uint64_t exact = mantissa;  // the value of the digits up to exact_end
  const char* exact_end = p;
  if (p != end && *p == separator && separator != '\0') {
    const char* const fraction_begin = ++p;
    // Eight digits at a time while the mantissa has room for them, then one
    // by one; in a text of more than kSafeDigits digits the mantissa wraps
    // there, and exact and exact_end keep where it was still whole. Eight
    // more digits after the first loop make such a text: its mantissa is not
    // used, so they are only passed over.
    if (end - p >= 8) {
      const std::ptrdiff_t room_for_eight =
          static_cast<std::ptrdiff_t>(kSafeDigits) - 8 - integer_size;
      do {
        if (p - fraction_begin > room_for_eight || !EightDigitsAt(p)) break;
        mantissa = mantissa * 100'000'000 + EightDigits(p);
        p += 8;
      } while (end - p >= 8);
      exact = mantissa;
      exact_end = p;
      while (end - p >= 8 && EightDigitsAt(p)) p += 8;
    } else {
      exact = mantissa;
      exact_end = p;
    }
    for (unsigned digit; digit_at(&digit); ++p) mantissa = mantissa * 10 + digit;
    fraction_size = p - fraction_begin;
  } else if (integer_size == 0) [[unlikely]] {
    return read_any_text();
  }
  const char* const digits_end = p;

  int exponent = 0;
  if (p != end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool negative_exponent = false;
    if (p != end && (*p == '+' || *p == '-')) negative_exponent = *p++ == '-';
    for (unsigned digit; exponent < kExponentReadLimit && digit_at(&digit); ++p) {
      exponent = exponent * 10 + static_cast<int>(digit);
    }
    if (negative_exponent) exponent = -exponent;
  }
  if (p != end) [[unlikely]] {
    return read_any_text();
  }

  const std::int64_t scale = exponent - fraction_size;
  if (integer_size + fraction_size > static_cast<std::ptrdiff_t>(kSafeDigits)) [[unlikely]] {
    // Any kSafeDigits digits keep the mantissa whole: those the scan left
    // before the kSafeDigits-th are added here, with no test for room.
    for (std::ptrdiff_t digits = integer_size + fraction_size - (digits_end - exact_end);
         digits < static_cast<std::ptrdiff_t>(kSafeDigits); ++digits) {
      exact = exact * 10 + static_cast<unsigned>(*exact_end++ - '0');
    }
    return ReadLongFraction(exact, exact_end, digits_end, scale, negative, value);
  }
  if (mantissa == 0) return StoreZero(negative, value);
  return Scale(detail::FromInteger(mantissa), scale, negative, value);
}

std::string ConvertErrorMessage(std::string_view text) {
  const std::string_view shown = UpToNul(text);
  std::string message;
  message.reserve(shown.size() + 40);
  message += '\'';
  message += shown;
  message += "' is not a valid floating point value";
  return message;
}

void ThrowConvertError(std::string_view text) { throw EConvertError(ConvertErrorMessage(text)); }

}  // namespace number_text
