// Every text is read in two stages: the syntax stage (ParseSyntax), the one
// scan of the grammar, fills a DecimalText or names the rule the text breaks;
// the value stage (ComputeValue) computes the value from it. All of it is
// linear in the length of the text.
//
// The value stage computes with the operations of arithmetic.h, each
// rounded as the x87 rounds it.
#include <array>
#include <cstdint>

#include "number_text/arithmetic.h"
#include "number_text/number_text.h"
#include "number_text/powers_of_ten.h"

namespace number_text {
namespace {

// The syntax elements of an accepted text.
struct DecimalText {
  bool negative;
  std::string_view integer_digits;
  std::string_view fraction_digits;
  int exponent;  // |exponent| <= 4999
  // The first kSafeDigits digits of both parts (all of them, if fewer) as
  // one integer.
  std::uint64_t mantissa;
};

// 19 digits are below 10^19 < 2^64.
constexpr std::size_t kSafeDigits = 19;

// Exponent digits are read while the exponent so far is below this; a digit
// left over after it is reached means the magnitude is 5000 or more.
constexpr int kExponentReadLimit = 500;

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The 8 characters at p as one word, the first in the lowest byte, on any
// processor.
std::uint64_t EightCharacters(const char* p) {
  const auto byte = [p](int i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24 | byte(4) << 32 | byte(5) << 40 |
         byte(6) << 48 | byte(7) << 56;
}

// The top bit of each byte of word that is not a digit. A byte below "0"
// sets its own top bit in word - 0x30..., a byte above "9" its own in word +
// 0x46...; a borrow or carry between bytes starts only at such a byte, so
// the lowest top bit set marks the first character that is not a digit.
constexpr std::uint64_t NonDigits(std::uint64_t word) {
  return ((word + 0x4646464646464646) | (word - 0x3030303030303030)) & 0x8080808080808080;
}

// Whether the 8 characters at p are all digits.
bool EightDigitsAt(const char* p) { return NonDigits(EightCharacters(p)) == 0; }

std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// The value of 8 digit characters, the first the most significant: the pairs,
// then the quadruples, then the halves of the word are combined with one
// multiplication each.
std::uint32_t EightDigits(const char* digits) {
  std::uint64_t word = EightCharacters(digits) - 0x3030303030303030;  // bytes 0..9
  word = (word * 10) + (word >> 8);                                   // pairs in bytes 0, 2, 4, 6
  constexpr std::uint64_t kMask = 0x000000FF000000FF;                 // pairs 0 and 2 of each half
  constexpr std::uint64_t kHundredAndMillion = 100 + (std::uint64_t{1000000} << 32);
  constexpr std::uint64_t kOneAndTenThousand = 1 + (std::uint64_t{10000} << 32);
  word =
      (((word & kMask) * kHundredAndMillion) + (((word >> 16) & kMask) * kOneAndTenThousand)) >> 32;
  return static_cast<std::uint32_t>(word);
}

// The end of the digits from p on, of which fewer than 8 are left before end
// or a character other than a digit: found in the 8 characters up to end, or
// from p, those before p counted as digits. Only for a text of at least 8
// characters, so that the 8 before end are in it.
inline const char* EndOfDigits(const char* p, const char* end) {
  if (p == end) return end;
  const char* const window = end - p >= 8 ? p : end - 8;
  std::uint64_t word = EightCharacters(window);
  const auto before = static_cast<unsigned>(p - window);  // 0 to 7, as p is before end
  // The bytes before p become "0".
  const std::uint64_t kept = ~std::uint64_t{0} << (8 * before);
  word = (word & kept) | (0x3030303030303030 & ~kept);
  const std::uint64_t others = NonDigits(word);
  if (others == 0) return end;  // only when the window ends at end
  return window + __builtin_ctzll(others) / 8;
}

// The blanks from p on are passed over; gives the first other character, or
// end.
inline const char* SkipBlanks(const char* p, const char* end) {
  while (p != end && *p == ' ') ++p;
  return p;
}

// The digits from p on: the first *budget of them appended to *mantissa,
// eight at a time where it can, the rest only passed over; *budget is left
// with the count still to gather. Gives the end of the digits. kShortText:
// the text is too short to hold more digits than the budget, and the budget
// is not counted. kEightAtATime: runs of eight digits are likely enough to
// look for them.
template <bool kShortText, bool kEightAtATime = true>
inline const char* ScanDigits(const char* p, const char* end, std::uint64_t* mantissa,
                              std::size_t* budget) {
  const char* const begin = p;
  // The digits to gather lie before gather_end.
  const char* const gather_end =
      kShortText || static_cast<std::size_t>(end - p) <= *budget ? end : p + *budget;
  std::uint64_t m = *mantissa;
  while (kEightAtATime && gather_end - p >= 8 && EightDigitsAt(p)) {
    m = m * 100'000'000 + EightDigits(p);
    p += 8;
  }
  for (; p != gather_end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) break;
    m = m * 10 + digit;
  }
  *mantissa = m;
  if (!kShortText) {
    *budget -= static_cast<std::size_t>(p - begin);
    // The budget is spent: only in a text of more than kSafeDigits
    // characters, which EndOfDigits may look back into.
    if (p == gather_end && p != end) [[unlikely]] {
      while (end - p >= 8 && EightDigitsAt(p)) p += 8;
      p = EndOfDigits(p, end);
    }
  }
  return p;
}

// The syntax stage, the one scan of the grammar: fills *out for an accepted
// text, or gives the first rule the text breaks, checked in the order of the
// elements. The first kSafeDigits digits are gathered into the mantissa on
// the way, so that the value stage never reads them again. kShortText: the
// text has at most kSafeDigits characters, and so at most as many digits.
//
// A NUL ends the text: no element takes it, so the scan stops there, and the
// text is accepted when nothing but the NUL and what follows it is left.
template <bool kShortText>
inline ReadError ParseSyntax(std::string_view text, char separator, DecimalText* out) {
  const char* p = text.data();
  const char* const end = p + text.size();
  std::uint64_t mantissa = 0;
  std::size_t budget = kSafeDigits;

  p = SkipBlanks(p, end);
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* const integer_begin = p;
  // A typed integer part rarely has eight digits; a fraction often has more.
  p = ScanDigits<kShortText, !kShortText>(p, end, &mantissa, &budget);
  const std::string_view integer_digits(integer_begin, static_cast<std::size_t>(p - integer_begin));
  std::string_view fraction_digits;
  if (p != end && *p == separator && separator != '\0') {
    const char* const fraction_begin = ++p;
    p = ScanDigits<kShortText>(p, end, &mantissa, &budget);
    fraction_digits =
        std::string_view(fraction_begin, static_cast<std::size_t>(p - fraction_begin));
  } else if (integer_digits.empty()) {
    return ReadError::kNoMantissa;
  }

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
    p = SkipBlanks(p, end);
    if (p != end && *p != '\0') return ReadError::kUnexpectedChar;
  }

  *out = {negative, integer_digits, fraction_digits, exponent, mantissa};
  return ReadError::kNone;
}

// exact * 10 + d < 2^64 = 10 * kTenthOfTop + 6.
constexpr std::uint64_t kTenthOfTop = 1844674407370955161;
// exact * 10^8 + any 8 digits < 2^64 up to this: 184467440736 * 10^8 +
// 99999999 = 18446744073699999999 < 2^64 = 18446744073709551616.
constexpr std::uint64_t kEightDigitsRoom = 184467440736;
static_assert(kEightDigitsRoom == (UINT64_MAX - 99'999'999) / 100'000'000);

// A := A * 10 + d for the digits from p on, from A = *exact, while the result
// stays below 2^64: there each operation is exact, so a plain integer gives
// what the rounded operations give. Eight digits at a time while any eight
// fit, then one by one. Gives the first digit left.
inline const char* AppendExactDigits(const char* p, const char* end, std::uint64_t* exact) {
  std::uint64_t a = *exact;
  while (end - p >= 8 && a <= kEightDigitsRoom) {
    a = a * 100'000'000 + EightDigits(p);
    p += 8;
  }
  for (; p != end; ++p) {
    const unsigned d = static_cast<unsigned>(*p - '0');
    if (a > kTenthOfTop || (a == kTenthOfTop && d > 5)) break;
    a = a * 10 + d;
  }
  *exact = a;
  return p;
}

// A long digit string accumulates exactly in an Unpacked value A (arithmetic.h)
// with A >= 2^60, so that it is never subnormal. Its exponent is not bounded:
// one beyond the range is an overflow, which the caller sees once at the end
// (A only grows).
using detail::Unpacked;

// The rounding increments of TimesTen, one bit for each value of the last bits
// of the significand s, by the one rounding rule (detail::RoundsUp): q = s +
// s / 4 takes its last bits from them, and the rest below q is made of them.
// Bit j of kTimesTenUp[0] is for s & 7 = j when the sum has no carry (q's bit
// 0, the two quarters below), of kTimesTenUp[1] for s & 15 = j when it has one
// (q's bit 1, bit 0 and the two quarters below).
inline constexpr std::uint64_t kTimesTenUp[2] = {
    [] {
      std::uint64_t bits = 0;
      for (std::uint64_t low = 0; low < 8; ++low) {
        const std::uint64_t q = low + (low >> 2);
        bits |= std::uint64_t{detail::RoundsUp(q, (low & 3) << 62, false)} << low;
      }
      return bits;
    }(),
    [] {
      std::uint64_t bits = 0;
      for (std::uint64_t low = 0; low < 16; ++low) {
        const std::uint64_t q = low + (low >> 2);
        const std::uint64_t rest = ((q & 1) << 63) | ((low & 3) << 61);
        bits |= std::uint64_t{detail::RoundsUp(q >> 1, rest, false)} << low;
      }
      return bits;
    }(),
};

// A * 10, rounded. 10 * significand = 8 * (significand + significand / 4),
// and that sum is q + the two bits shifted out, in quarters, where q =
// significand + significand / 4 has 64 bits or, with a carry, 65. Each step
// of a long accumulation comes here, one after another, so the rounding
// increment is looked up from the significand's last bits, beside the sum
// rather than after it.
inline Unpacked TimesTen(Unpacked a) {
  const std::uint64_t s = a.significand;
  std::uint64_t q;
  int exponent = a.exponent + 3;
  std::uint64_t up;
  if (!__builtin_add_overflow(s, s >> 2, &q)) {
    up = (kTimesTenUp[0] >> (s & 7)) & 1;
  } else {  // 2^64 + q, halved: the bit shifted out joins the rest, now in eighths
    q = Extended::kIntegerBit | (q >> 1);
    up = (kTimesTenUp[1] >> (s & 15)) & 1;
    ++exponent;
  }
  // q + up never carries out of 64 bits: with a carry above, q is below
  // 5/8 * 2^64; without one, q = 2^64 - 1 only for s = 0xCCCC...CC, whose
  // two bits shifted out are 0, so that it stays.
  return {q + up, exponent};
}

// What AddDigit adds to a significand, by [exponent][digit][significand's
// last bit], by the one rounding rule: the whole units of d / 2^e, and one
// more where the rest rounds up. The sum's last bit is that of significand ^
// whole; for e = 0 nothing is left below the units.
inline constexpr auto kDigitIncrement = [] {
  std::array<std::array<std::array<std::uint8_t, 2>, 10>, 5> table{};
  for (int e = 0; e < 5; ++e) {
    for (unsigned digit = 0; digit < 10; ++digit) {
      for (std::uint64_t last = 0; last < 2; ++last) {
        const std::uint64_t whole = digit >> e;
        const std::uint64_t rest = e == 0 ? 0 : std::uint64_t{digit} << (64 - e);
        const bool up = detail::RoundsUp(last ^ whole, rest, false);
        table[e][digit][last] = static_cast<std::uint8_t>(whole + (up ? 1 : 0));
      }
    }
  }
  return table;
}();

// A + d for a digit d, rounded; A >= 2^63, so that its exponent e is 0 or
// more. In units of the last place the sum is significand + d / 2^e, rounded
// by adding the increment looked up above. From an exponent of 5 on, half a
// unit is 16 or more, above any digit, and the sum rounds back to A.
inline Unpacked AddDigit(Unpacked a, unsigned digit) {
  if (a.exponent >= 5) return a;
  const int e = a.exponent;

  std::uint64_t sum;
  const std::uint64_t increment = kDigitIncrement[e][digit][a.significand & 1];
  if (__builtin_add_overflow(a.significand, increment, &sum)) [[unlikely]] {
    // The sum carried out of 64 bits: the exact sum, 2^64 or more, rounded
    // once instead.
    const detail::Uint128 exact = detail::Add(detail::ShiftLeft({0, a.significand}, e), digit);
    const int shift = detail::LeadingZeros(exact.high);  // 59 to 63
    const detail::Uint128 normalised = detail::ShiftLeft(exact, shift);
    return detail::Unpack(detail::Round(false, normalised.high, normalised.low, 64 - shift));
  }
  return {sum, e};
}

// A := A * 10 + d for the digits from p on, each operation rounded, while a
// digit can still change A. Once A * 10 has an exponent of 5, half a unit in
// the last place is 16 or more and A * 10 + d rounds back to A * 10; A * 10
// has an exponent at least 3 above A's, so from an exponent of 2 on, the
// digits no longer count. Gives the first digit left.
inline const char* AppendRoundedDigits(const char* p, const char* end, Unpacked* a) {
  Unpacked x = *a;
  for (; p != end && x.exponent < 2; ++p)
    x = AddDigit(TimesTen(x), static_cast<unsigned>(*p - '0'));
  *a = x;
  return p;
}

// A for a text of more than kSafeDigits digits: the accumulation over the
// integer digits and then the fraction digits, as one digit string, from
// first, the value of the first kSafeDigits digits. An infinity stands for an
// overflow.
inline Extended AccumulateLongDigits(std::string_view integer, std::string_view fraction,
                                     std::uint64_t first) {
  // The digits after the first kSafeDigits.
  if (integer.size() >= kSafeDigits) {
    integer.remove_prefix(kSafeDigits);
  } else {
    fraction.remove_prefix(kSafeDigits - integer.size());
    integer = {};
  }
  const char* p = integer.data();
  const char* const integer_end = p + integer.size();
  const char* q = fraction.data();
  const char* const fraction_end = q + fraction.size();

  std::uint64_t exact = first;
  p = AppendExactDigits(p, integer_end, &exact);
  if (p == integer_end) q = AppendExactDigits(q, fraction_end, &exact);
  // Zero: every digit is 0, and none is left, since 0 * 10 + d never
  // overflows.
  if (exact == 0) return {};

  const int shift = detail::LeadingZeros(exact);
  Unpacked a{exact << shift, -shift};
  p = AppendRoundedDigits(p, integer_end, &a);
  if (p == integer_end) q = AppendRoundedDigits(q, fraction_end, &a);
  // Only the rounded multiplications remain, one for each digit left,
  // whatever it is. A only grows, by a factor of 10 less a rounding each
  // time: from A >= 1, 4933 more steps go beyond the range whatever A is.
  // Fewer steps, 4 binary places at most each, keep the exponent far inside
  // an int.
  std::size_t left = static_cast<std::size_t>((integer_end - p) + (fraction_end - q));
  if (left >= 4933) return detail::Infinity(false);
  for (; left != 0; --left) a = TimesTen(a);
  // Exact, or infinity beyond the range.
  return detail::Round(false, a.significand, 0, a.exponent);
}

// The value stage: the value of an accepted text by the whole rule. Up to
// kSafeDigits digits the mantissa the syntax stage gathered is A, exactly;
// longer digit strings are accumulated on from there. kShortText: the text
// had at most kSafeDigits characters.
template <bool kShortText>
inline ReadError ComputeValue(const DecimalText& text, Extended* value) {
  const std::size_t digits = text.integer_digits.size() + text.fraction_digits.size();
  const Extended a =
      !kShortText && digits > kSafeDigits
          ? AccumulateLongDigits(text.integer_digits, text.fraction_digits, text.mantissa)
          : detail::FromInteger(text.mantissa);
  // Zero times any power of ten stays zero, with the text's sign.
  if (a.Zero()) {
    *value = a.WithSign(text.negative);
    return ReadError::kNone;
  }
  if (!kShortText && a.MaximalExponent()) return ReadError::kOverflow;  // A overflowed
  const Extended scaled =
      ScaleByPowerOfTen(a, text.exponent - static_cast<std::int64_t>(text.fraction_digits.size()));
  if (scaled.MaximalExponent()) return ReadError::kOverflow;
  *value = scaled.WithSign(text.negative);
  return ReadError::kNone;
}

// A text of more than kSafeDigits characters, by the two stages.
__attribute__((noinline)) ReadError ReadLongText(std::string_view text, char separator,
                                                 Extended* value) {
  DecimalText parsed;
  if (const ReadError error = ParseSyntax<false>(text, separator, &parsed);
      error != ReadError::kNone) {
    return error;
  }
  return ComputeValue<false>(parsed, value);
}

}  // namespace

// Reads by the two stages, syntax then value. The texts a user types are
// short: their scan counts no digits, and they take no call beyond this one;
// the rarer ones leave by tail calls.
ReadError TryReadNumber(std::string_view text, char separator, Extended* value) {
  if (text.size() > kSafeDigits) return ReadLongText(text, separator, value);
  DecimalText parsed;
  if (const ReadError error = ParseSyntax<true>(text, separator, &parsed);
      error != ReadError::kNone) [[unlikely]] {
    return error;
  }
  return ComputeValue<true>(parsed, value);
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
