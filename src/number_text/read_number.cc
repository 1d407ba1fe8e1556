// Reading in two stages: the syntax fills a DecimalText, then the value is
// computed from it. Both stages are linear in the length of the text.
//
// The value is computed in integers (binary_value.h) whenever the scale is at
// least -27, which covers every typical field text; smaller scales, where
// division by rounded powers of ten can give subnormal values, run on the
// floating-point unit. Both give the same bits: every operation rounds the
// same way.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "number_text/binary_value.h"
#include "number_text/fpu_scope.h"
#include "number_text/number_text.h"
#include "number_text/powers_of_ten.h"

namespace number_text {
namespace {

using detail::BinaryValue;
using detail::uint128;

// The syntax elements of an accepted text.
struct DecimalText {
  bool negative = false;
  std::string_view integer_digits;
  std::string_view fraction_digits;
  int exponent = 0;  // |exponent| <= 4999
  // The first kSafeDigits digits (all of them, if fewer) as one integer.
  std::uint64_t mantissa = 0;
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
std::uint64_t AppendDigits(std::uint64_t exact, std::string_view digits) {
  const char* p = digits.data();
  const char* const end = p + digits.size();
  for (; end - p >= 8; p += 8) exact = exact * 100'000'000 + EightDigits(p);
  for (; p != end; ++p) exact = exact * 10 + static_cast<unsigned>(*p - '0');
  return exact;
}

// A NUL ends the text: no element takes it, so the scan stops there, and the
// text is accepted when nothing but the NUL and what follows it is left.
ReadError ParseSyntax(std::string_view text, char separator, DecimalText* out) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const auto digits = [&p, end] {
    const char* begin = p;
    while (end - p >= 8 && EightDigitsAt(p)) p += 8;
    while (p != end && IsDigit(*p)) ++p;
    return std::string_view(begin, static_cast<std::size_t>(p - begin));
  };

  while (p != end && *p == ' ') ++p;
  if (p != end && (*p == '+' || *p == '-')) out->negative = *p++ == '-';
  out->integer_digits = digits();
  bool has_separator = false;
  if (p != end && *p == separator && separator != '\0') {
    has_separator = true;
    ++p;
    out->fraction_digits = digits();
  }
  if (out->integer_digits.empty() && !has_separator) return ReadError::kNoMantissa;

  if (p != end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool negative_exponent = false;
    if (p != end && (*p == '+' || *p == '-')) negative_exponent = *p++ == '-';
    int exponent = 0;
    while (p != end && IsDigit(*p) && exponent < kExponentReadLimit) {
      exponent = exponent * 10 + (*p++ - '0');
    }
    if (p != end && IsDigit(*p)) return ReadError::kExponentTooLarge;
    out->exponent = negative_exponent ? -exponent : exponent;
  }

  while (p != end && *p == ' ') ++p;
  if (p != end && *p != '\0') return ReadError::kUnexpectedChar;

  const std::size_t from_integer = std::min(out->integer_digits.size(), kSafeDigits);
  out->mantissa = AppendDigits(0, out->integer_digits.substr(0, from_integer));
  out->mantissa =
      AppendDigits(out->mantissa, out->fraction_digits.substr(0, kSafeDigits - from_integer));
  return ReadError::kNone;
}

// A * 10, rounded; A >= 1. The product has 67 or 68 bits; both alignments
// are computed side by side and its top bit picks one, which keeps the chain
// of dependent operations short when digits follow one another.
inline __attribute__((always_inline)) BinaryValue TimesTen(BinaryValue a) {
  const uint128 product = uint128{a.significand} * 10;
  const auto high = static_cast<std::uint64_t>(product >> 64);  // 5 to 9
  const auto low = static_cast<std::uint64_t>(product);
  const std::uint64_t by3 = (high << 61) | (low >> 3);
  const std::uint64_t by4 = (high << 60) | (low >> 4);
  const std::uint64_t rounded3 = by3 + (detail::RoundsUp(by3, low & 7, 4) ? 1 : 0);
  const std::uint64_t rounded4 = by4 + (detail::RoundsUp(by4, low & 15, 8) ? 1 : 0);
  const bool wide = high >= 8;
  BinaryValue result{wide ? rounded4 : rounded3, a.exponent + (wide ? 4 : 3)};
  if (result.significand == 0) {  // carried out of 64 bits: the next power of two
    result.significand = std::uint64_t{1} << 63;
    ++result.exponent;
  }
  return result;
}

// A + d for a digit d, rounded; A >= 2^63 with an exponent below 64. (From
// an exponent of 5 on, half a unit in the last place is 16 or more, above any
// digit, and the sum rounds back to A: the caller stops adding there.)
inline __attribute__((always_inline)) BinaryValue AddDigit(BinaryValue a, unsigned digit) {
  if (digit == 0) return a;
  if (a.exponent < 5) {
    // In units of the last place: significand + digit / 2^exponent.
    const int e = a.exponent;
    const std::uint64_t whole = digit >> e;
    const std::uint64_t rest = digit & ((std::uint64_t{1} << e) - 1);
    const std::uint64_t half = e == 0 ? 1 : std::uint64_t{1} << (e - 1);  // e = 0: rest is 0
    std::uint64_t sum = a.significand + whole;
    if (sum >= a.significand) {  // no carry out of 64 bits
      if (rest > half || (rest == half && (sum & 1) != 0)) ++sum;
      if (sum != 0) return {sum, e};
    }
  }
  return detail::Round((uint128{a.significand} << a.exponent) + digit, 0);
}

// A := A * 10 + d for every digit, each operation rounded to nearest. While
// A * 10 + d fits in 64 bits those operations are exact, so that part runs on
// a plain integer (the first 19 digits, 10^19 < 2^64, come from the syntax
// stage). Once A's exponent reaches 5 a digit no longer changes it, and only
// the rounded multiplications remain. zero: every digit is 0.
ReadError Accumulate(const DecimalText& text, BinaryValue* accumulated, bool* zero) {
  std::string_view integer = text.integer_digits;
  std::string_view fraction = text.fraction_digits;
  const std::size_t from_integer = std::min(integer.size(), kSafeDigits);
  integer.remove_prefix(from_integer);
  fraction.remove_prefix(std::min(fraction.size(), kSafeDigits - from_integer));

  enum class Phase { kExact, kRounded, kDigitsTooSmall };
  Phase phase = Phase::kExact;
  std::uint64_t exact = text.mantissa;
  BinaryValue a;
  for (std::string_view part : {integer, fraction}) {
    const char* p = part.data();
    const char* const end = p + part.size();
    if (phase == Phase::kExact) {
      for (; p != end; ++p) {
        std::uint64_t next;
        if (__builtin_mul_overflow(exact, std::uint64_t{10}, &next) ||
            __builtin_add_overflow(next, std::uint64_t{static_cast<unsigned>(*p - '0')}, &next)) {
          a = detail::FromInteger(exact);
          phase = Phase::kRounded;
          break;
        }
        exact = next;
      }
    }
    if (phase == Phase::kRounded) {
      for (; p != end && a.exponent < 5; ++p) {
        a = AddDigit(TimesTen(a), static_cast<unsigned>(*p - '0'));
      }
      if (a.exponent >= 5) phase = Phase::kDigitsTooSmall;
    }
    if (phase == Phase::kDigitsTooSmall) {
      for (; p != end; ++p) {
        a = TimesTen(a);
        // A only grows: once beyond the range the text is rejected.
        if (a.UnbiasedExponent() > kMaxExponent) return ReadError::kOverflow;
      }
    }
  }
  *zero = phase == Phase::kExact && exact == 0;
  if (phase == Phase::kExact && exact != 0) a = detail::FromInteger(exact);
  *accumulated = a;
  return ReadError::kNone;
}

// v * 10^scale for |scale| <= kExactPowers: one exact power of ten, one
// rounding. False in the rare case the division cannot decide the rounding.
inline __attribute__((always_inline)) bool ScaleByExactPower(BinaryValue* v, int scale) {
  if (scale > 0) {
    *v = detail::MultiplyByExactPowerOfTen(*v, scale);
    return true;
  }
  return scale == 0 || detail::DivideByExactPowerOfTen(*v, -scale, v);
}

// Writes the bits of x into *value with integer stores: going through the
// floating-point unit would cost a load and a store for nothing.
void Store(Extended x, long double* value) {
  auto* bytes = reinterpret_cast<unsigned char*>(value);
  std::memcpy(bytes, &x.significand, sizeof x.significand);
  std::memcpy(bytes + sizeof x.significand, &x.sign_exponent, sizeof x.sign_exponent);
}

ReadError ComputeValue(const DecimalText& text, long double* value) {
  // The short path: at most 19 digits and a scale of magnitude at most 27,
  // where A is exact and the one scaling step uses an exact power of ten.
  const auto fraction_size = static_cast<std::int64_t>(text.fraction_digits.size());
  if (text.integer_digits.size() + text.fraction_digits.size() <= kSafeDigits &&
      text.exponent - fraction_size >= -kExactPowers &&
      text.exponent - fraction_size <= kExactPowers) {
    const int scale = text.exponent - static_cast<int>(fraction_size);
    if (text.mantissa == 0) {
      Store({text.negative ? Extended::kSignBit : std::uint16_t{0}, 0}, value);
      return ReadError::kNone;
    }
    BinaryValue v = detail::FromInteger(text.mantissa);
    if (ScaleByExactPower(&v, scale)) {
      Store(detail::ToExtended(v, text.negative), value);
      return ReadError::kNone;
    }
  }

  BinaryValue a;
  bool zero;
  if (const ReadError error = Accumulate(text, &a, &zero); error != ReadError::kNone) {
    return error;
  }
  if (zero) {  // zero times any power of ten
    Store({text.negative ? Extended::kSignBit : std::uint16_t{0}, 0}, value);
    return ReadError::kNone;
  }
  const std::int64_t scale = text.exponent - static_cast<std::int64_t>(text.fraction_digits.size());

  BinaryValue scaled = a;
  if (scale >= -kExactPowers &&
      (scale <= kExactPowers ? ScaleByExactPower(&scaled, static_cast<int>(scale))
                             : ScaleInIntegers(a, static_cast<int>(scale), &scaled))) {
    // Only multiplications can leave the range, and only upwards.
    if (scaled.UnbiasedExponent() > kMaxExponent) return ReadError::kOverflow;
    Store(detail::ToExtended(scaled, text.negative), value);
    return ReadError::kNone;
  }

  detail::FpuScope scope;
  long double v = ScaleByPowerOfTen(detail::ToExtended(a, false).Value(), scale);
  if (std::isinf(v)) return ReadError::kOverflow;
  if (text.negative) v = -v;
  detail::FpuScope::Keep(v);
  *value = v;
  return ReadError::kNone;
}

}  // namespace

ReadError TryReadNumber(std::string_view text, char separator, long double* value) {
  DecimalText parsed;
  if (const ReadError error = ParseSyntax(text, separator, &parsed); error != ReadError::kNone) {
    return error;
  }
  return ComputeValue(parsed, value);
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

long double ReadNumber(std::string_view text, char separator) {
  long double value;
  if (TryReadNumber(text, separator, &value) != ReadError::kNone) {
    throw EConvertError(ConvertErrorMessage(text));
  }
  return value;
}

long double ReadNumber(std::string_view text) { return ReadNumber(text, DecimalSeparator()); }

}  // namespace number_text
