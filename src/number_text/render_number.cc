// Rendering with the picture "#.00" through an 18-significant-digit decimal
// form D, E (|value| ~ 0.D * 10^E), rounded to two decimals half away from
// zero on those digits.
#include <cstdint>

#include "number_text/fpu_scope.h"
#include "number_text/number_text.h"
#include "number_text/powers_of_ten.h"

namespace number_text {
namespace {

constexpr int kFormDigits = 18;
constexpr int kGeneralFormDigits = 15;
constexpr long double kFormLimit = 1e18L;  // 10^18, exact

// The decimal form: up to 18 digits (no trailing zeros once rounded) and E.
struct DecimalForm {
  char digits[kFormDigits];
  int count = 0;
  int exponent = 0;
};

long double RoundToInteger(long double x) {  // ties to even, under FpuScope
  asm("frndint" : "+t"(x));
  return x;
}

std::int64_t ToInteger(long double integral) {  // |integral| < 2^63, integral
  std::int64_t result;
  asm("fistpll %0" : "=m"(result) : "t"(integral) : "st");
  return result;
}

// The 18-digit form of a finite, non-zero |value| with biased exponent b.
DecimalForm EighteenDigits(long double magnitude, int biased_exponent) {
  DecimalForm form;
  const int e = biased_exponent - Extended::kExponentBias;
  // floor(e * log10(2)) + 1 with log10(2) ~ 19728 / 2^16: the number of
  // integer digits, at most one short (>> on a negative value floors).
  form.exponent = ((e * 19728) >> 16) + 1;
  std::int64_t s;
  {
    detail::FpuScope scope;
    long double scaled =
        RoundToInteger(ScaleByPowerOfTen(magnitude, kFormDigits - form.exponent));
    if (scaled >= kFormLimit) {
      scaled = RoundToInteger(scaled / 10.0L);
      ++form.exponent;
    }
    detail::FpuScope::Keep(scaled);
    s = ToInteger(scaled);
  }
  for (int i = kFormDigits - 1; i >= 0; --i) {
    form.digits[i] = static_cast<char>('0' + s % 10);
    s /= 10;
  }
  form.count = kFormDigits;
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

std::string PictureForm(const DecimalForm& form, bool negative, char separator) {
  const auto digit_at = [&form](int index) {  // 0-based; '0' outside D
    return index >= 0 && index < form.count ? form.digits[index] : '0';
  };
  std::string text;
  text.reserve(static_cast<std::size_t>(4 + (form.exponent > 0 ? form.exponent : 0)));
  if (negative) text += '-';
  for (int i = 0; i < form.exponent; ++i) text += digit_at(i);
  text += separator;
  text += digit_at(form.exponent);
  text += digit_at(form.exponent + 1);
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

  Extended magnitude_bits = bits;
  magnitude_bits.sign_exponent &= Extended::kExponentMask;
  const DecimalForm form = EighteenDigits(magnitude_bits.Value(), bits.BiasedExponent());

  DecimalForm rounded = form;
  RoundAt(rounded, rounded.exponent + 2);
  if (rounded.count == 0) return ZeroText(separator);
  if (rounded.exponent > kFormDigits) return GeneralForm(form, bits.Negative(), separator);
  return PictureForm(rounded, bits.Negative(), separator);
}

std::string RenderNumber(long double value) { return RenderNumber(value, DecimalSeparator()); }

}  // namespace number_text
