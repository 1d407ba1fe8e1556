// Rendering with the picture "#.00" through an 18-significant-digit decimal
// form D, E (|value| ~ 0.D * 10^E), rounded to two decimals half away from
// zero on those digits.
//
// The scaling of the 18-digit form runs in integers (binary_value.h) for
// every value below about 10^45, so that a typical call leaves the
// floating-point unit alone; larger values divide by rounded powers of ten on
// the unit. Both give the same bits: every operation rounds the same way.
#include <cstdint>
#include <cstring>

#include "number_text/binary_value.h"
#include "number_text/fpu_scope.h"
#include "number_text/number_text.h"
#include "number_text/powers_of_ten.h"

namespace number_text {
namespace {

using detail::uint128;

constexpr int kFormDigits = 18;
constexpr int kGeneralFormDigits = 15;
constexpr std::uint64_t kFormLimit = 1'000'000'000'000'000'000;  // 10^18

// The decimal form: up to 18 digits (no trailing zeros once rounded) and E.
// Digits that no rounding can reach are not written: count then stops short
// of 18.
struct DecimalForm {
  char digits[kFormDigits];
  int count = 0;
  int exponent = 0;
};

long double RoundToIntegerOnFpu(long double x) {  // ties to even, under FpuScope
  asm("frndint" : "+t"(x));
  return x;
}

// magnitude * 10^k rounded to 64 bits, then to an integer, ties to even. For
// the k of the 18-digit form it is below 10^19 < 2^64, since the estimate E is
// at most one short.
std::uint64_t ScaledInteger(Extended magnitude, int k) {
  if (k >= 0 && k <= kExactPowers) {  // from about 10^-9 to 10^18: one exact factor
    return detail::RoundToInteger(
        detail::MultiplyByExactPowerOfTen(detail::FromExtended(magnitude), k));
  }
  detail::BinaryValue scaled;
  if (ScaleInIntegers(detail::FromExtended(magnitude), k, &scaled)) {
    return detail::RoundToInteger(scaled);
  }
  long double s;
  {
    detail::FpuScope scope;
    s = RoundToIntegerOnFpu(ScaleByPowerOfTen(magnitude.Value(), k));
    detail::FpuScope::Keep(s);
  }
  const Extended bits = Extended::Of(s);  // an integer below 2^64
  if (bits.ZeroExponent()) return 0;
  return bits.significand >> (63 - (bits.BiasedExponent() - Extended::kExponentBias));
}

// s / 10 rounded to 64 bits, then to an integer, both ties to even; s >= 10^18.
std::uint64_t TenthRoundedTwice(std::uint64_t s) {
  const std::uint64_t whole = s / 10;
  const std::uint64_t tenths = s % 10;
  // whole >= 10^17 > 2^56: 64 bits leave 4 to 7 bits for the fraction.
  const int fraction_bits = 64 - detail::BitLength(whole);
  // s / 10 in units of 2^-fraction_bits is scaled + rest / 10.
  uint128 scaled = (uint128{whole} << fraction_bits) + ((tenths << fraction_bits) / 10);
  const std::uint64_t rest = (tenths << fraction_bits) % 10;
  if (rest > 5 || (rest == 5 && (scaled & 1) != 0)) ++scaled;
  const uint128 integer = scaled >> fraction_bits;
  const uint128 below = scaled & ((uint128{1} << fraction_bits) - 1);
  const uint128 half = uint128{1} << (fraction_bits - 1);
  const bool up = below > half || (below == half && (integer & 1) != 0);
  return static_cast<std::uint64_t>(integer) + (up ? 1 : 0);
}

// The 9 digits of x < 10^9, with leading zeros. Each pair is taken from x
// on its own, so the divisions (multiplications by constants) overlap.
void WriteNineDigits(std::uint32_t x, char* out) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  out[0] = static_cast<char>('0' + x / 100'000'000);
  std::memcpy(out + 1, kPairs + 2 * (x / 1'000'000 % 100), 2);
  std::memcpy(out + 3, kPairs + 2 * (x / 10'000 % 100), 2);
  std::memcpy(out + 5, kPairs + 2 * (x / 100 % 100), 2);
  std::memcpy(out + 7, kPairs + 2 * (x % 100), 2);
}

// The 18-digit form of a positive normal magnitude.
DecimalForm EighteenDigits(Extended magnitude) {
  DecimalForm form;
  const int e = magnitude.BiasedExponent() - Extended::kExponentBias;
  // floor(e * log10(2)) + 1 with log10(2) ~ 19728 / 2^16: the number of
  // integer digits, at most one short (>> on a negative value floors).
  form.exponent = ((e * 19728) >> 16) + 1;
  std::uint64_t s = ScaledInteger(magnitude, kFormDigits - form.exponent);
  if (s >= kFormLimit) {
    s = TenthRoundedTwice(s);
    ++form.exponent;
  }
  WriteNineDigits(static_cast<std::uint32_t>(s / 1'000'000'000), form.digits);
  form.count = kFormDigits / 2;
  // The picture rounds at place E + 3 at the furthest, and the general form
  // needs E > 18: below E = 7 the last nine digits are never looked at.
  if (form.exponent + 3 > form.count) {
    WriteNineDigits(static_cast<std::uint32_t>(s % 1'000'000'000), form.digits + form.count);
    form.count = kFormDigits;
  }
  return form;
}

// Keeps the digits before place p + 1 and rounds half up on digit p + 1;
// drops trailing zeros. count 0 afterwards means the value rounded to zero.
void RoundAt(DecimalForm& form, int p) {
  if (p < 0) {
    form.count = 0;
    return;
  }
  if (p < form.count) {
    const bool up = form.digits[p] >= '5';
    form.count = p;
    if (up) {
      int i = p - 1;
      while (i >= 0 && form.digits[i] == '9') --i;  // the 9s become trailing zeros
      if (i < 0) {
        form.digits[0] = '1';
        form.count = 1;
        ++form.exponent;
      } else {
        ++form.digits[i];
        form.count = i + 1;
      }
    }
  }
  while (form.count > 0 && form.digits[form.count - 1] == '0') --form.count;
}

std::string ZeroText(char separator) { return {separator, '0', '0'}; }

std::string GeneralForm(DecimalForm form, bool negative, char separator) {
  RoundAt(form, kGeneralFormDigits);
  std::string text;
  if (negative) text += '-';
  text += form.digits[0];
  if (form.count > 1) {
    text += separator;
    text.append(form.digits + 1, static_cast<std::size_t>(form.count - 1));
  }
  text += 'E';
  text += std::to_string(form.exponent - 1);
  return text;
}

// Built character by character: the texts are short (up to 15 characters
// below 10^12 fit in the string itself), and copying a buffer would cost a
// library call.
std::string PictureForm(const DecimalForm& form, bool negative, char separator) {
  std::string text;
  if (negative) text.push_back('-');
  // D padded with zeros on both sides: E integer places, then the decimals.
  for (int place = 0; place < form.exponent; ++place) {
    text.push_back(place < form.count ? form.digits[place] : '0');
  }
  text.push_back(separator);
  for (int place = form.exponent; place < form.exponent + 2; ++place) {
    text.push_back(place >= 0 && place < form.count ? form.digits[place] : '0');
  }
  return text;
}

}  // namespace

std::string RenderNumber(long double value, char separator) {
  const Extended bits = Extended::Of(value);
  if (bits.BiasedExponent() == Extended::kExponentMask) {
    if (bits.Infinity()) return bits.Negative() ? "-INF" : "INF";
    return "NAN";  // NaNs, and pseudo-encodings that no arithmetic produces
  }
  // Zeros and subnormal values round to zero. So do unnormal encodings
  // (integer bit clear), which no arithmetic produces.
  if (bits.ZeroExponent() || (bits.significand & Extended::kIntegerBit) == 0) {
    return ZeroText(separator);
  }

  Extended magnitude = bits;
  magnitude.sign_exponent &= Extended::kExponentMask;
  DecimalForm form = EighteenDigits(magnitude);

  // Rounding at place E + 2 changes E only when it cuts D, that is for E of
  // 15 or less, and then by one: E > 18 after the rounding exactly when E > 18
  // before it. So the general form, which starts from the unrounded D, is
  // chosen first, and the picture's rounding works on D in place.
  if (form.exponent > kFormDigits) return GeneralForm(form, bits.Negative(), separator);
  RoundAt(form, form.exponent + 2);
  if (form.count == 0) return ZeroText(separator);
  return PictureForm(form, bits.Negative(), separator);
}

std::string RenderNumber(long double value) { return RenderNumber(value, DecimalSeparator()); }

}  // namespace number_text
