// Rendering with the picture "#.00" through an 18-significant-digit decimal
// form D, E (|value| ~ 0.D * 10^E), rounded to two decimals half away from
// zero on those digits.
//
// The 18-digit form is scaled with the operations of arithmetic.h, each
// rounded as the x87 rounds it.
//
// D is kept as the integer s whose 18 digits, leading zeros included, are D,
// and every rounding on the digits of D is integer arithmetic on s: cutting D
// after its first p digits is s / 10^(18 - p), and the digit after the cut is
// 5 or more exactly when the remainder is at least half of 10^(18 - p).
#include <array>
#include <cstdint>
#include <cstring>

#include "number_text/arithmetic.h"
#include "number_text/number_text.h"
#include "number_text/powers_of_ten.h"

namespace number_text {
namespace {

constexpr int kFormDigits = 18;
constexpr int kGeneralFormDigits = 15;

// 10^0 .. 10^19; 10^19 < 2^64 = 18446744073709551616.
constexpr auto kPowersOfTen = [] {
  std::array<std::uint64_t, 20> table{};
  table[0] = 1;
  for (std::size_t n = 1; n < table.size(); ++n) table[n] = table[n - 1] * 10;
  return table;
}();
constexpr std::uint64_t kFormLimit = kPowersOfTen[kFormDigits];

// The 18-digit form: |value| ~ digits * 10^(exponent - 18).
struct DecimalForm {
  std::uint64_t digits = 0;  // D as an integer, below 10^18
  int exponent = 0;          // E
};

// magnitude * 10^k rounded to 64 bits, then to an integer, ties to even. For
// the k of the 18-digit form it is below 10^19 < 2^64, since the estimate E is
// at most one short (DigitEstimateHolds).
std::uint64_t ScaledInteger(Extended magnitude, int k) {
  return detail::RoundToInteger(ScaleByPowerOfTen(magnitude, k));
}

// The estimate E of the number of integer digits of a value in [2^e, 2^(e+1)):
// floor(e * log10(2)) + 1 with log10(2) ~ 19728 / 2^16 (>> on a negative value
// floors). 19728 / 2^16 = 0.301025390625 lies 4.6e-6 below log10(2) =
// 0.30102999566..., so for a large e the product can fall short of an integer
// that e * log10(2) reaches, or (e negative) reach one that it does not.
constexpr int DigitEstimate(int e) { return ((e * 19728) >> 16) + 1; }

// The range proof of the estimate, carried out by the compiler over every
// exponent of a normal value, -16382 to 16383. A value x in [2^e, 2^(e+1)) has
// floor(log10(x)) + 1 integer digits, which lies between L(e) + 1 and
// L(e + 1) + 1, where L(e) = floor(e * log10(2)). The check finds:
//  - E >= L(e + 1) for every e: E is at most one short, so x * 10^(18 - E) is
//    below 10^19 < 2^64;
//  - E = L(e) + 1 for |e| <= 680, every value from about 10^-205 to 10^205: E
//    is never too large for a value that shows a non-zero digit (0.005 or
//    more), and it is the digit count of 2^e exactly.
// L is found without log10(2): 2^m is followed as f * 10^n with f in [1, 10),
// and f is held between a lower and an upper bound with 59 fractional bits
// (2f < 20 still fits in 64 bits), so that n = L(m) as long as the two bounds
// never lie on either side of 10; for m > 0, L(-m) = -L(m) - 1, as no power
// of two but 1 is a power of ten.
constexpr int kLargestExponent = 16383;
constexpr int kSmallestNormalExponent = -16382;
constexpr int kExactEstimateExponents = 680;

constexpr bool DigitEstimateHolds() {
  const std::uint64_t one = std::uint64_t{1} << 59;
  const std::uint64_t ten = 10 * one;
  std::uint64_t low = one;  // the bounds of f, times 2^59
  std::uint64_t high = one;
  int floor_log = 0;  // L(m)
  for (int m = 0; m <= kLargestExponent; ++m) {
    // Doubles f to follow 2^m to 2^(m + 1).
    const int floor_log_m = floor_log;
    low *= 2;
    high *= 2;
    if (low >= ten) {
      low /= 10;
      high = (high + 9) / 10;
      ++floor_log;
    } else if (high >= ten) {
      return false;  // undecided: the bounds would need more bits
    }
    const int floor_log_next = floor_log;  // L(m + 1)

    // Checks the estimate for e = m.
    if (DigitEstimate(m) < floor_log_next) return false;
    if (m <= kExactEstimateExponents && DigitEstimate(m) != floor_log_m + 1) return false;
    // Checks it for e = -(m + 1), with L(e) = -L(m + 1) - 1 and L(e + 1) = L(-m).
    const int e = -(m + 1);
    if (e < kSmallestNormalExponent) continue;
    const int floor_log_e = -floor_log_next - 1;
    const int floor_log_e_next = m == 0 ? 0 : -floor_log_m - 1;
    if (DigitEstimate(e) < floor_log_e_next) return false;
    if (-e <= kExactEstimateExponents && DigitEstimate(e) != floor_log_e + 1) return false;
  }
  return true;
}
static_assert(DigitEstimateHolds(),
              "the digit estimate is more than one short, or not exact where it must be");

// The 18-digit form of a positive normal magnitude.
DecimalForm EighteenDigits(Extended magnitude) {
  DecimalForm form;
  form.exponent = DigitEstimate(magnitude.BiasedExponent() - Extended::kExponentBias);
  form.digits = ScaledInteger(magnitude, kFormDigits - form.exponent);
  if (form.digits >= kFormLimit) {  // E was one short: s / 10, rounded twice the same way
    form.digits = detail::RoundToInteger(
        detail::Divide(detail::FromInteger(form.digits), detail::kSmallDivisors[1]));
    ++form.exponent;
  }
  return form;
}

// D cut after its first p digits (0 <= p < 18) and rounded half up on the next
// one: the kept digits as an integer, which is 10^p when the carry runs past
// the first digit.
std::uint64_t RoundAt(std::uint64_t digits, int p) {
  const int dropped = kFormDigits - p;
  const std::uint64_t kept = digits / kPowersOfTen[dropped];
  const std::uint64_t rest = digits - kept * kPowersOfTen[dropped];
  return kept + (rest >= kPowersOfTen[dropped] / 2 ? 1 : 0);
}

// A text is assembled in a buffer and copied into the string once: up to 15
// characters that copy stays within the string object, without an allocation.
// The longest text has 22 characters.
constexpr int kTextCapacity = 24;

// Two characters per number below 100: "00", "01", .. "99".
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void WritePair(unsigned n, char* out) { std::memcpy(out, kDigitPairs + 2 * n, 2); }

// The decimal digits of n, exactly count of them (leading zeros where n is
// shorter), ending just before end.
void WriteDigits(std::uint64_t n, int count, char* end) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    WritePair(static_cast<unsigned>(n % 100), end);
    n /= 100;
  }
  if (count == 1) end[-1] = static_cast<char>('0' + n % 10);
}

// The number of decimal digits of n < 10^19, 1 for 0.
int DigitCount(std::uint64_t n) {
  int count = 1;
  while (n >= kPowersOfTen[count]) ++count;
  return count;
}

// "-" (when negative), d1, the separator and d2 .. dn (when n > 1), "E", then
// E - 1: the first 15 digits of D rounded half up, without trailing zeros.
[[gnu::noinline]] std::string GeneralForm(DecimalForm form, bool negative, char separator) {
  std::uint64_t digits = RoundAt(form.digits, kGeneralFormDigits);
  int exponent = form.exponent;
  if (digits == kPowersOfTen[kGeneralFormDigits]) {  // all nines carried: D is "1"
    digits = kPowersOfTen[kGeneralFormDigits - 1];
    ++exponent;
  }
  char mantissa[kGeneralFormDigits];
  WriteDigits(digits, kGeneralFormDigits, mantissa + kGeneralFormDigits);
  int count = kGeneralFormDigits;
  while (count > 1 && mantissa[count - 1] == '0') --count;

  char text[kTextCapacity];
  int length = 0;
  if (negative) text[length++] = '-';
  text[length++] = mantissa[0];
  if (count > 1) {
    text[length++] = separator;
    std::memcpy(text + length, mantissa + 1, static_cast<std::size_t>(count - 1));
    length += count - 1;
  }
  text[length++] = 'E';
  const int exponent_digits = DigitCount(static_cast<std::uint64_t>(exponent - 1));
  length += exponent_digits;
  WriteDigits(static_cast<std::uint64_t>(exponent - 1), exponent_digits, text + length);
  return std::string(text, static_cast<std::size_t>(length));
}

// The picture "#.00" for E <= 18: the value rounded to hundredths, then "-"
// for a negative value that did not round to zero, the integer digits without
// leading zeros, the separator and two decimals.
std::string PictureForm(DecimalForm form, bool negative, char separator) {
  // The picture rounds at place p = E + 2. From p = 18 on (E of 16 to 18) D
  // stays whole and its last 18 - E digits are decimals; below, the kept p
  // digits are the value in hundredths.
  std::uint64_t whole;
  unsigned hundredths;
  if (form.exponent >= kFormDigits - 2) {
    const std::uint64_t unit = kPowersOfTen[kFormDigits - form.exponent];  // 100, 10 or 1
    whole = form.digits / unit;
    hundredths = static_cast<unsigned>(form.digits % unit * (100 / unit));
  } else {
    const int p = form.exponent + 2;
    const std::uint64_t rounded = p < 0 ? 0 : RoundAt(form.digits, p);
    whole = rounded / 100;
    hundredths = static_cast<unsigned>(rounded % 100);
  }

  char text[kTextCapacity];
  int length = 0;
  if (negative && (whole != 0 || hundredths != 0)) text[length++] = '-';
  if (whole != 0) {
    const int count = DigitCount(whole);
    length += count;
    WriteDigits(whole, count, text + length);
  }
  text[length++] = separator;
  WritePair(hundredths, text + length);
  length += 2;
  return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace

std::string RenderNumber(Extended value, char separator) {
  const Extended bits = value;
  if (bits.MaximalExponent()) {
    if (bits.Infinity()) return bits.Negative() ? "-INF" : "INF";
    return "NAN";  // NaNs, and pseudo-encodings that no arithmetic produces
  }
  // Zeros and subnormal values round to zero. So do unnormal encodings
  // (integer bit clear), which no arithmetic produces.
  if (bits.ZeroExponent() || !bits.Finite()) {
    return {separator, '0', '0'};
  }

  const DecimalForm form = EighteenDigits(bits.Magnitude());

  // Rounding at place E + 2 changes E only when it cuts D, that is for E of
  // 15 or less, and then by one: E > 18 after the rounding exactly when E > 18
  // before it. So the general form, which starts from the unrounded D, is
  // chosen first.
  if (form.exponent > kFormDigits) return GeneralForm(form, bits.Negative(), separator);
  return PictureForm(form, bits.Negative(), separator);
}

}  // namespace number_text
