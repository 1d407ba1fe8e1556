// Seeded random cross-checks of reading and rendering against oracles that
// share no code with number_text, where the host's long double holds every
// 80-bit value (the x87, binary128):
//   - reading: glibc's correctly rounded strtold, in the domain where the
//     reading rule gives the nearest value (at most 19 significant digits and
//     a scale of magnitude at most 27), and beyond it the reading rule carried
//     out on the x87 (or in binary128 rounded to the 80-bit grid);
//   - rendering: the 18-digit form and the "#.00" layout recomputed with exact
//     integer arithmetic.
#include <gtest/gtest.h>
#include <locale.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "extended_matchers.h"
#include "number_text/binary128_rounding.h"
#include "number_text/number_text.h"
#include "number_text/oracle_uint128.h"
#include "number_text/powers_of_ten.h"
#include "x87_control.h"

namespace number_text {
namespace {

// Deterministic draws: std::mt19937_64 is specified bit for bit; the
// distributions of <random> are not, so ranges are drawn by hand.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : engine_(seed) {}
  std::uint64_t Bits() { return engine_(); }
  // Uniform in [low, high]; the modulo bias is far below what matters here.
  int Int(int low, int high) {
    return low + static_cast<int>(engine_() % static_cast<std::uint64_t>(high - low + 1));
  }
  bool OneIn(int n) { return Int(0, n - 1) == 0; }
  char Digit(int low = 0) { return static_cast<char>('0' + Int(low, 9)); }

 private:
  std::mt19937_64 engine_;
};

#ifdef MMMIL_HOST_LONG_DOUBLE_HOLDS_EXTENDED
// ---------------------------------------------------------------------------
// Reading against strtold.

#ifdef _WIN32
// mingw-w64's strtold is correctly rounded too. A test process on Windows
// runs in the "C" locale (nothing here calls setlocale), so plain strtold
// reads "." as the point.
class CLocaleStrtold {
 public:
  bool Valid() const { return true; }
  long double operator()(const std::string& text) const {
    char* end = nullptr;
    const long double value = std::strtold(text.c_str(), &end);
    EXPECT_EQ(*end, '\0') << "strtold stopped early in '" << text << "'";
    return value;
  }
};
#else
// strtold under a "C" locale object of its own, whatever the process locale.
class CLocaleStrtold {
 public:
  CLocaleStrtold() : locale_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {}
  ~CLocaleStrtold() {
    if (locale_ != static_cast<locale_t>(nullptr)) freelocale(locale_);
  }
  CLocaleStrtold(const CLocaleStrtold&) = delete;
  CLocaleStrtold& operator=(const CLocaleStrtold&) = delete;

  bool Valid() const { return locale_ != static_cast<locale_t>(nullptr); }
  // The nearest value to text, which must be consumed whole.
  long double operator()(const std::string& text) const {
    char* end = nullptr;
    const long double value = strtold_l(text.c_str(), &end, locale_);
    EXPECT_EQ(*end, '\0') << "strtold stopped early in '" << text << "'";
    return value;
  }

 private:
  locale_t locale_;
};
#endif

// A field text in the nearest-value domain and the same number written plainly
// for strtold: sign, all digits, "e", scale.
struct NearestCase {
  std::string text;
  std::string plain;
};

NearestCase DrawNearestCase(Draw& draw, char separator) {
  // Significant digits: 0 (a zero) to 19, then up to three leading zeros.
  const int significant = draw.OneIn(40) ? 0 : draw.Int(1, 19);
  std::string digits(static_cast<std::size_t>(draw.OneIn(3) ? draw.Int(1, 3) : 0), '0');
  for (int i = 0; i < significant; ++i) digits += draw.Digit(i == 0 ? 1 : 0);

  // Where the separator stands; a text needs a digit or the separator.
  const int split = draw.Int(0, static_cast<int>(digits.size()));
  const int fraction_digits = static_cast<int>(digits.size()) - split;
  const bool has_separator = fraction_digits > 0 || digits.empty() || draw.OneIn(4);

  const int scale = draw.Int(-27, 27);
  const int exponent = scale + fraction_digits;

  std::string exponent_text;
  if (exponent != 0 || draw.OneIn(3)) {
    exponent_text += draw.OneIn(2) ? 'E' : 'e';
    if (exponent < 0) {
      exponent_text += '-';
    } else if (draw.OneIn(3)) {
      exponent_text += '+';
    } else if (exponent == 0 && draw.OneIn(2)) {
      exponent_text += '-';  // "-0" is still exponent 0
    }
    // An exponent letter, with or without a sign, and no digits means 0.
    if (exponent != 0 || draw.OneIn(2)) {
      exponent_text +=
          std::string(static_cast<std::size_t>(draw.OneIn(4) ? draw.Int(1, 3) : 0), '0');
      exponent_text += std::to_string(std::abs(exponent));
    }
  }

  const int sign = draw.Int(0, 2);  // none, "+", "-"
  NearestCase result;
  result.text = std::string(static_cast<std::size_t>(draw.OneIn(4) ? draw.Int(1, 2) : 0), ' ');
  if (sign == 1) result.text += '+';
  if (sign == 2) result.text += '-';
  result.text += digits.substr(0, static_cast<std::size_t>(split));
  if (has_separator) result.text += separator;
  result.text += digits.substr(static_cast<std::size_t>(split));
  result.text += exponent_text;
  result.text += std::string(static_cast<std::size_t>(draw.OneIn(4) ? draw.Int(1, 2) : 0), ' ');

  if (sign == 2) result.plain += '-';
  result.plain += digits.empty() ? std::string("0") : digits;
  result.plain += 'e';
  result.plain += std::to_string(scale);
  return result;
}

class ReadNumberCrossCheck : public testing::TestWithParam<char> {};

TEST_P(ReadNumberCrossCheck, NearestValueDomainMatchesStrtold) {
  const char separator = GetParam();
  const char other = separator == '.' ? ',' : '.';
  const CLocaleStrtold nearest;
  ASSERT_TRUE(nearest.Valid());
  Draw draw(separator == '.' ? 0x5EED0001 : 0x5EED0002);
  for (int i = 0; i < 4000; ++i) {
    const NearestCase row = DrawNearestCase(draw, separator);
    SCOPED_TRACE(testing::Message() << "'" << row.text << "' = " << row.plain);
    const long double expected = nearest(row.plain);

    Extended value{};
    ASSERT_EQ(TryReadNumber(row.text, separator, &value), ReadError::kNone);
    ASSERT_TRUE(SameBits(value, HostBits(expected)));
    ASSERT_TRUE(SameBits(ReadNumber(row.text, separator), HostBits(expected)));

    // The other point character: the same value without a separator, a
    // rejection with one.
    Extended under_other{};
    const ReadError other_error = TryReadNumber(row.text, other, &under_other);
    if (row.text.find(separator) == std::string::npos) {
      ASSERT_EQ(other_error, ReadError::kNone);
      ASSERT_TRUE(SameBits(under_other, HostBits(expected)));
    } else {
      ASSERT_NE(other_error, ReadError::kNone);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Separators, ReadNumberCrossCheck, testing::Values('.', ','),
                         [](const testing::TestParamInfo<char>& info) {
                           return info.param == ',' ? std::string("Comma") : std::string("Point");
                         });

// ---------------------------------------------------------------------------
// Reading beyond the nearest-value domain, against the reading rule carried
// out literally in the host's long double: A := A * 10, then A := A + d, one
// rounding each, then the table steps. The floating-point unit does the
// rounding, so this shares none of the integer arithmetic that reads such
// texts.
#if defined(MMMIL_HOST_LONG_DOUBLE_IS_X87)
#define MMMIL_LITERAL_READ 1

long double LiteralRead(bool negative, const std::string& digits, int scale) {
  long double a = 0;
  long double v;
  {
    const X87Control control;  // nearest, 64-bit precision, whatever the caller set
    for (const char c : digits) {
      a = a * 10;
      a = a + static_cast<long double>(c - '0');
    }
    const int m = std::abs(scale);
    const auto step = [&v, scale](long double power) { v = scale < 0 ? v / power : v * power; };
    v = a;
    if (scale != 0) {
      step(HostValue(SmallPowerOfTen(m % kSmallPowers)));
      if ((m / 32) % 16 != 0) step(HostValue(MiddlePowerOfTen((m / 32) % 16)));
      if (m / 512 != 0) step(HostValue(LargePowerOfTen(m / 512)));
    }
    asm volatile("" : "+m"(v) : : "memory");  // complete before the control word goes back
  }
  return negative ? -v : v;
}

#elif LDBL_MANT_DIG == 113
#define MMMIL_LITERAL_READ 1

// Where long double is IEEE binary128 (64-bit ARM), each step is rounded to
// the 80-bit grid after its binary128 operation (binary128_rounding.h).
using oracle::Over;
using oracle::Plus;
using oracle::Times;

long double LiteralRead(bool negative, const std::string& digits, int scale) {
  long double a = 0;
  for (const char c : digits) {
    a = Times(a, 10);
    a = a == 0 ? static_cast<long double>(c - '0') : Plus(a, static_cast<long double>(c - '0'));
  }
  const int m = std::abs(scale);
  long double v = a;
  const auto step = [&v, scale](long double power) {
    v = scale < 0 ? Over(v, power) : Times(v, power);
  };
  if (scale != 0) {
    step(HostValue(SmallPowerOfTen(m % kSmallPowers)));
    if ((m / 32) % 16 != 0) step(HostValue(MiddlePowerOfTen((m / 32) % 16)));
    if (m / 512 != 0) step(HostValue(LargePowerOfTen(m / 512)));
  }
  return negative ? -v : v;
}
#endif

#ifdef MMMIL_LITERAL_READ
TEST(ReadNumberCrossCheck, LongDigitStringsFollowTheRoundedAccumulation) {
  Draw draw(0x5EED0003);
  for (int i = 0; i < 4000; ++i) {
    // 20 to 60 significant digits, where A leaves 64 bits and rounds.
    std::string digits(static_cast<std::size_t>(draw.OneIn(4) ? draw.Int(1, 3) : 0), '0');
    const int significant = draw.Int(20, 60);
    for (int d = 0; d < significant; ++d) digits += draw.Digit(d == 0 ? 1 : 0);
    // Runs of nines and zeros carry through many rounded steps.
    if (draw.OneIn(4)) {
      const char run = draw.OneIn(2) ? '9' : '0';
      const auto from = static_cast<std::size_t>(draw.Int(1, significant - 1));
      for (std::size_t d = from; d < digits.size() && d < from + 25; ++d) digits[d] = run;
    }
    const int split = draw.Int(0, static_cast<int>(digits.size()));
    const int fraction_digits = static_cast<int>(digits.size()) - split;
    const int scale = draw.Int(-80, 40);
    const int exponent = scale + fraction_digits;
    const bool negative = draw.OneIn(3);

    std::string text = negative ? "-" : "";
    text += digits.substr(0, static_cast<std::size_t>(split));
    text += '.';
    text += digits.substr(static_cast<std::size_t>(split));
    if (exponent != 0) {
      text += 'e';
      text += std::to_string(exponent);
    }
    SCOPED_TRACE(testing::Message() << "'" << text << "'");

    Extended value{};
    ASSERT_EQ(TryReadNumber(text, '.', &value), ReadError::kNone);
    ASSERT_TRUE(SameBits(value, HostBits(LiteralRead(negative, digits, scale))));
  }
}
#endif

// The exact oracle of rendering computes in 128-bit integers: the compiler's
// own where it has them, a class of the tests' own on 32-bit targets.
using u128 = oracle::Uint128;

// ---------------------------------------------------------------------------
// Rendering against an exact integer recomputation.
//
// |v| = M * 2^(e - 63) with the 64-bit significand M. The 18-digit form needs
// |v| * 10^k for k = 18 - E, rounded to 64 bits and then to an integer. Up to
// |k| = 27 the power of ten is exact in 80 bits (5^27 < 2^64), so that
// product or quotient is rounded once, and 10^k = 5^k * 2^k keeps the exact
// value within 128 bits: M * 5^k < 2^64 * 2^63. The oracle is therefore
// limited to |k| <= 27, that is to E from -9 to 45.

constexpr int kOracleMaxScale = 27;

struct Fields {
  bool negative;
  int exponent;  // unbiased, of the 1.x form
  std::uint64_t significand;
};

Fields Decode(long double value) {
  const Extended bits = HostBits(value);
  Fields fields{};
  const std::uint16_t top = bits.sign_exponent();
  fields.significand = bits.significand();
  fields.negative = (top >> 15) != 0;
  fields.exponent = (top & 0x7FFF) - 16383;
  return fields;
}

int BitLength(u128 x) {
  int length = 0;
  while (x != 0) {
    x >>= 1;
    ++length;
  }
  return length;
}

u128 PowerOf(unsigned base, int exponent) {
  u128 result = 1;
  while (exponent-- > 0) result *= base;
  return result;
}

// numerator / denominator * 2^power rounded to a 64-bit significand, ties to
// even: the result is significand * 2^power. Needs denominator < 2^63.
struct Binary {
  u128 significand;
  int power;
};

Binary RoundToSignificand(u128 numerator, u128 denominator, int power) {
  const int shift = 128 - BitLength(numerator);
  numerator <<= shift;  // top bit set: the quotient has 65 bits or more
  power -= shift;
  const u128 quotient = numerator / denominator;
  const bool remainder = numerator % denominator != 0;
  const int dropped = BitLength(quotient) - 64;
  u128 significand = quotient >> dropped;
  const u128 rest = quotient & ((u128{1} << dropped) - 1);
  const u128 half = u128{1} << (dropped - 1);
  if (rest > half || (rest == half && (remainder || (significand & 1) != 0))) ++significand;
  power += dropped;
  if (significand >> 64 != 0) {
    significand >>= 1;
    ++power;
  }
  return {significand, power};
}

// significand * 2^power rounded to an integer, ties to even.
u128 RoundToInteger(Binary x) {
  if (x.power >= 0) return x.significand << x.power;
  if (x.power < -100) return 0;
  const int shift = -x.power;
  const u128 whole = x.significand >> shift;
  const u128 rest = x.significand - (whole << shift);
  const u128 half = u128{1} << (shift - 1);
  return rest > half || (rest == half && (whole & 1) != 0) ? whole + 1 : whole;
}

// The number of integer digits of 2^e, floor(e * log10(2)) + 1, counted in
// exact integers: the largest n with 10^n <= 2^e, where 10^n = 5^n * 2^n turns
// each comparison into one of a power of five with a power of two. The
// renderer's estimate E for the values in [2^e, 2^(e+1)) is meant to be this
// count wherever the oracle works; a different E would show as other digits.
// Needs -60 <= e <= 160.
int IntegerDigitsOfPowerOfTwo(int e) {
  const auto power_of_ten_at_most = [e](int n) {  // 10^n <= 2^e
    if (n >= 0) {
      // 5^n <= 2^(e - n), where 5^n < 2^127 for every n <= 54.
      return e >= n && (e - n >= 127 || PowerOf(5, n) <= u128{1} << (e - n));
    }
    const int m = -n;  // 1 <= 2^(e + m) * 5^m
    return e + m >= 0 || PowerOf(5, m) >= u128{1} << -(e + m);
  };
  int n = 0;
  if (power_of_ten_at_most(0)) {
    while (power_of_ten_at_most(n + 1)) ++n;
  } else {
    while (!power_of_ten_at_most(n)) --n;
  }
  return n + 1;
}

bool InOracleDomain(long double value) {
  const Fields fields = Decode(value);
  if (fields.exponent < -60 || fields.exponent > 160) return false;
  if ((fields.significand >> 63) == 0) return false;
  return std::abs(18 - IntegerDigitsOfPowerOfTwo(fields.exponent)) <= kOracleMaxScale;
}

std::string ExpectedText(long double value, char separator) {
  const Fields fields = Decode(value);
  int digits_exponent = IntegerDigitsOfPowerOfTwo(fields.exponent);  // E
  const int k = 18 - digits_exponent;
  const int power = fields.exponent - 63 + k;  // the 2^k of 10^k
  const Binary scaled = k >= 0
                            ? RoundToSignificand(u128{fields.significand} * PowerOf(5, k), 1, power)
                            : RoundToSignificand(fields.significand, PowerOf(5, -k), power);
  u128 s = RoundToInteger(scaled);
  const u128 e18 = PowerOf(10, 18);
  if (s >= e18) {
    s = RoundToInteger(RoundToSignificand(s, 10, 0));
    ++digits_exponent;
  }
  const std::string sign = fields.negative ? "-" : "";

  if (digits_exponent > 18) {
    // General form: the 18 digits rounded half up to 15 places.
    u128 kept = (s + 500) / 1000;
    int exponent = digits_exponent - 1;
    if (kept == PowerOf(10, 15)) {
      kept = PowerOf(10, 14);
      ++exponent;
    }
    char mantissa[32];
    std::snprintf(mantissa, sizeof mantissa, "%015llu", static_cast<unsigned long long>(kept));
    std::string rest(mantissa + 1);
    rest.erase(rest.find_last_not_of('0') + 1);
    return sign + mantissa[0] + (rest.empty() ? "" : separator + rest) + "E" +
           std::to_string(exponent);
  }

  // Hundredths of the 18-digit form, rounded half up: s * 10^(E - 16).
  u128 hundredths;
  if (digits_exponent >= 16) {
    hundredths = s * PowerOf(10, digits_exponent - 16);
  } else {
    const u128 unit = PowerOf(10, 16 - digits_exponent);
    hundredths = (s + unit / 2) / unit;
  }
  if (hundredths == 0) return std::string{separator} + "00";
  const auto whole = static_cast<unsigned long long>(hundredths / 100);
  const auto cents = static_cast<unsigned>(hundredths % 100);
  char text[48];
  if (whole == 0) {
    std::snprintf(text, sizeof text, "%s%c%02u", sign.c_str(), separator, cents);
  } else {
    std::snprintf(text, sizeof text, "%s%llu%c%02u", sign.c_str(), whole, separator, cents);
  }
  return text;
}

// Sanity of the oracle itself on values whose text is known.
TEST(RenderNumberOracle, KnownTexts) {
  const CLocaleStrtold nearest;
  ASSERT_TRUE(nearest.Valid());
  EXPECT_EQ(ExpectedText(100.0L, '.'), "100.00");
  EXPECT_EQ(ExpectedText(-12.5L, ','), "-12,50");
  EXPECT_EQ(ExpectedText(nearest("2.675"), '.'), "2.68");
  EXPECT_EQ(ExpectedText(nearest("0.994999999999999999"), '.'), ".99");
  EXPECT_EQ(ExpectedText(nearest("0.9949999999999999999"), '.'), "1.00");
  EXPECT_EQ(ExpectedText(1234567890123456.125L, '.'), "1234567890123456.12");
  EXPECT_EQ(ExpectedText(999999999999999999.5L, '.'), "1E18");
  EXPECT_EQ(ExpectedText(nearest("123456789012345678901"), ','), "1,23456789012346E20");
  EXPECT_EQ(ExpectedText(nearest("999999999999999950000"), '.'), "1E21");
  EXPECT_EQ(ExpectedText(nearest("0.004"), '.'), ".00");
}

// Checks the oracle's digit count against the C library's decimal expansion of
// 2^e, which printf writes exactly: the digits before the point, or minus the
// zeros after it.
TEST(RenderNumberOracle, IntegerDigitsOfPowersOfTwo) {
  for (int e = -60; e <= 160; ++e) {
    char text[256];
    std::snprintf(text, sizeof text, "%.70Lf", std::ldexp(1.0L, e));
    const std::string expansion = text;
    const std::size_t point = expansion.find('.');
    const int digits =
        e >= 0 ? static_cast<int>(point)
               : -static_cast<int>(expansion.find_first_not_of('0', point + 1) - (point + 1));
    EXPECT_EQ(IntegerDigitsOfPowerOfTwo(e), digits) << "2^" << e << " = " << expansion;
  }
}

long double FromFields(bool negative, int exponent, std::uint64_t significand) {
  const auto top = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (exponent + 16383));
  return HostValue(Extended{top, significand});
}

// value moved by |units| units in the last place, away from zero when units is
// positive, towards zero when negative.
long double StepUlps(long double value, int units) {
  for (; units > 0; --units) value = std::nextafterl(value, 2 * value);
  for (; units < 0; ++units) value = std::nextafterl(value, 0.0L);
  return value;
}

// One random value of the kinds that stress the rendering.
long double DrawRenderValue(Draw& draw, const CLocaleStrtold& nearest) {
  const bool negative = draw.OneIn(2);
  const long double sign = negative ? -1.0L : 1.0L;
  switch (draw.Int(0, 5)) {
    case 0: {  // any significand over the whole oracle range, 10^-10 to 10^45
      return FromFields(negative, draw.Int(-34, 148), draw.Bits() | (std::uint64_t{1} << 63));
    }
    case 1: {  // exact ties at the third decimal: whole + j/8, j odd
      const std::uint64_t whole = draw.Bits() >> draw.Int(4, 63);  // below 2^60
      return sign * (static_cast<long double>(whole) + draw.Int(0, 3) * 0.25L + 0.125L);
    }
    case 2: {  // the nearest values of decimal ties "w.dd5", and their neighbours
      const int places = draw.Int(0, 16);
      std::string text = negative ? "-" : "";
      for (int i = 0; i < places; ++i) text += draw.Digit(i == 0 ? 1 : 0);
      text += '.';
      text += draw.Digit();
      text += draw.Digit();
      text += '5';
      return StepUlps(nearest(text), draw.Int(-2, 2));
    }
    case 3: {  // 10^15 to 10^18, where the decimals come from the 18-digit form
      return FromFields(negative, draw.Int(49, 59), draw.Bits() | (std::uint64_t{1} << 63));
    }
    case 4: {  // a few units in the last place around the landmarks
      static const long double kLandmarks[] = {1e15L,        1e16L,          1e17L,  1e18L,
                                               1e18L - 0.5L, 1e15L - 0.005L, 0.005L, 0.995L,
                                               9.995L,       1.0L,           1e-2L,  1e-9L};
      return sign * StepUlps(kLandmarks[draw.Int(0, 11)], draw.Int(-4, 4));
    }
    default: {  // typical converter results: hundredths divided or multiplied
      const long double typed = static_cast<long double>(draw.Bits() % 100'000'000) / 100.0L;
      constexpr long double kMmPerMil = 0xD013A92A30553261p-69L;
      return sign * (draw.OneIn(2) ? typed / kMmPerMil : typed * kMmPerMil);
    }
  }
}

TEST(RenderNumberCrossCheck, MatchesExactRecomputation) {
  const CLocaleStrtold nearest;
  ASSERT_TRUE(nearest.Valid());
  Draw draw(0x5EED0003);
  int checked = 0;
  while (checked < 6000) {
    const long double value = DrawRenderValue(draw, nearest);
    if (!InOracleDomain(value)) continue;
    const char separator = checked % 2 == 0 ? '.' : ',';
    SCOPED_TRACE(Describe(HostBits(value)));
    ASSERT_EQ(RenderNumber(HostBits(value), separator), ExpectedText(value, separator));
    ++checked;
  }
}

#endif  // MMMIL_HOST_LONG_DOUBLE_HOLDS_EXTENDED

#ifdef __SIZEOF_INT128__
// The tests' own 128-bit class, which 32-bit targets check rendering with,
// gives the compiler's results wherever both exist.
TEST(OracleInteger, WordsMatchTheCompilersIntegers) {
  __extension__ using u128 = unsigned __int128;
  using Words = oracle::Uint128Words;
  const auto words = [](u128 x) {
    return Words{static_cast<std::uint64_t>(x >> 64), static_cast<std::uint64_t>(x)};
  };
  Draw draw(0x5EED0004);
  for (int i = 0; i < 20000; ++i) {
    // Operands of every width, and divisors of every width but zero.
    const auto operand = [&draw] {
      const u128 x = (u128{draw.Bits()} << 64) | draw.Bits();
      return x >> draw.Int(0, 127);
    };
    const u128 a = operand();
    const u128 b = operand();
    const u128 d = b == 0 ? 1 : b;
    const int shift = draw.Int(0, 127);
    SCOPED_TRACE(testing::Message()
                 << std::hex << static_cast<std::uint64_t>(a >> 64) << ":"
                 << static_cast<std::uint64_t>(a) << " and " << static_cast<std::uint64_t>(d >> 64)
                 << ":" << static_cast<std::uint64_t>(d) << ", shift " << std::dec << shift);
    ASSERT_EQ(words(a) + words(b), words(a + b));
    ASSERT_EQ(words(a) - words(b), words(a - b));
    ASSERT_EQ(words(a) * words(b), words(a * b));
    ASSERT_EQ(words(a) / words(d), words(a / d));
    ASSERT_EQ(words(a) % words(d), words(a % d));
    ASSERT_EQ(words(a) << shift, words(a << shift));
    ASSERT_EQ(words(a) >> shift, words(a >> shift));
    ASSERT_EQ(words(a) < words(b), a < b);
  }
}
#endif

}  // namespace
}  // namespace number_text
