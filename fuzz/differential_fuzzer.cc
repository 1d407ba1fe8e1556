// Fuzzes number_text against the x87 of the machine, bit for bit: its
// integer arithmetic, and reading, rendering and conversion, each carried out
// here on the x87 as its rule says, in the unit's default state (0x037F: all
// faults masked, 64-bit precision, round to nearest, ties to even).
//
// Input: the first byte chooses what is checked (its value mod 4), the rest
// is read as follows; missing bytes are zero.
//  0  arithmetic: two 80-bit images x and y of 10 bytes each (Extended::
//     FromImage), then two bytes of a scale n in -5200 .. 5200. x * y and x / y
//     (y made a positive normal value), x rounded to an integer (x made
//     positive and below 2^64), x scaled by 10^n (x made positive and normal).
//  1  reading: a sign byte (bit 0: "-"), the place of the separator among the
//     digits (mod their count + 1), two bytes of an exponent in -4999 ..
//     4999 (none when bit 1 of the sign byte is clear), then one digit per
//     byte (its value mod 10). The text is made of them; the x87 reads the
//     digits by the reading rule: A := A * 10 + d, each rounded, then the
//     table steps of 10^(exponent - fraction digits), or zero from a scale of
//     -5120 on; an infinity is an overflow.
//  2  rendering: an 80-bit image. The x87 forms the 18 digits by the
//     rendering rule (the digit estimate E, the table steps of 10^(18 - E),
//     frndint, and s / 10 when E was one short), and the text is written from
//     them here.
//  3  conversion: an 80-bit image, divided and multiplied by MmPerMil.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "fuzz_check.h"
#include "host_value.h"
#include "number_text/arithmetic.h"
#include "number_text/number_text.h"
#include "number_text/powers_of_ten.h"
#include "x87_control.h"

namespace {

using number_text::Extended;

// Keeps a value computed on the x87 inside the X87Control scope.
void Keep(long double& value) { asm volatile("" : "+m"(value) : : "memory"); }

std::string Hex(Extended x) {
  char text[24];
  std::snprintf(text, sizeof text, "%04X %016llX", x.sign_exponent(),
                static_cast<unsigned long long>(x.significand()));
  return text;
}

void CheckSame(const char* what, Extended x, Extended y, Extended on_x87, Extended engine) {
  CHECK(on_x87 == engine, "%s of %s and %s: x87 %s, number_text %s", what, Hex(x).c_str(),
        Hex(y).c_str(), Hex(on_x87).c_str(), Hex(engine).c_str());
}

// x scaled by 10^n on the x87 by the table steps; 0 or infinity from |n| =
// 5120 on, as the rule has it.
long double ScaleOnX87(long double x, long n) {
  const long m = n < 0 ? -n : n;
  if (m >= number_text::kScaleLimit)
    return n < 0 ? 0.0L : std::numeric_limits<long double>::infinity();
  const auto step = [&x, n](Extended power) {
    x = n > 0 ? x * HostValue(power) : x / HostValue(power);
  };
  if (n != 0) step(number_text::SmallPowerOfTen(static_cast<int>(m % 32)));
  if ((m / 32) % 16 != 0) step(number_text::MiddlePowerOfTen(static_cast<int>((m / 32) % 16)));
  if (m / 512 != 0) step(number_text::LargePowerOfTen(static_cast<int>(m / 512)));
  return x;
}

long double RoundToIntegerOnX87(long double x) {
  asm("frndint" : "+t"(x));
  return x;
}

// ---------------------------------------------------------------------------

void CheckArithmetic(const std::uint8_t* bytes) {
  const Extended x = Extended::FromImage(bytes);
  Extended y = Extended::FromImage(bytes + 10);
  std::uint16_t raw_scale = static_cast<std::uint16_t>(bytes[20] | bytes[21] << 8);
  const int n = static_cast<int>(raw_scale % 10401) - 5200;
  // y a positive normal value: the factors and divisors of number_text.
  const int y_biased = 1 + y.BiasedExponent() % 0x7FFE;
  y = {static_cast<std::uint16_t>(y_biased), y.significand() | Extended::kIntegerBit};
  const number_text::detail::Divisor divisor(y);

  long double product, quotient, integer, scaled;
  // x below 2^64, positive: the values that rendering rounds to an integer.
  Extended below = x.Magnitude();
  if (below.BiasedExponent() > Extended::kExponentBias + 63) {
    below = {static_cast<std::uint16_t>(below.BiasedExponent() % (Extended::kExponentBias + 64)),
             below.significand()};
  }
  if (!below.ZeroExponent())
    below = {below.sign_exponent(), below.significand() | Extended::kIntegerBit};
  // x positive and normal: the values that reading and rendering scale.
  const Extended normal{static_cast<std::uint16_t>(1 + x.BiasedExponent() % 0x7FFE),
                        x.significand() | Extended::kIntegerBit};
  {
    const number_text::X87Control state;
    product = HostValue(x) * HostValue(y);
    quotient = HostValue(x) / HostValue(y);
    integer = RoundToIntegerOnX87(HostValue(below));
    scaled = ScaleOnX87(HostValue(normal), n);
    Keep(product);
    Keep(quotient);
    Keep(integer);
    Keep(scaled);
  }
  if (x.Finite() || x.Infinity()) {
    CheckSame("product", x, y, LibraryValue(product), number_text::detail::Multiply(x, y));
  }
  if (x.Finite()) {
    CheckSame("quotient", x, y, LibraryValue(quotient), number_text::detail::Divide(x, divisor));
  }
  CheckSame("integer", below, below, LibraryValue(integer),
            number_text::detail::FromInteger(number_text::detail::RoundToInteger(below)));
  CheckSame("scaling", normal, Extended(0, static_cast<std::uint64_t>(n)), LibraryValue(scaled),
            number_text::ScaleByPowerOfTen(normal, n));
}

// ---------------------------------------------------------------------------

void CheckReading(const std::uint8_t* data, std::size_t size) {
  const bool negative = (data[0] & 1) != 0;
  const bool has_exponent = (data[0] & 2) != 0;
  const int exponent =
      has_exponent
          ? static_cast<int>(static_cast<std::uint16_t>(data[2] | data[3] << 8) % 9999) - 4999
          : 0;
  std::string digits;
  for (std::size_t i = 4; i < size; ++i) digits += static_cast<char>('0' + data[i] % 10);
  const std::size_t split = data[1] % (digits.size() + 1);
  const long fraction_digits = static_cast<long>(digits.size() - split);

  std::string text = negative ? "-" : "";
  text += digits.substr(0, split);
  text += '.';
  text += digits.substr(split);
  if (has_exponent) text += "e" + std::to_string(exponent);

  long double v;
  {
    const number_text::X87Control state;
    long double a = 0;
    for (const char c : digits) {
      a = a * 10;
      a = a + static_cast<long double>(c - '0');
    }
    const long scale = exponent - fraction_digits;  // at most 4999
    if (std::isinf(a)) {
      v = a;  // A overflowed
    } else {
      v = ScaleOnX87(a, scale);  // zero from a scale of -5120 on
    }
    if (negative) v = -v;
    Keep(v);
  }
  Extended value;
  const number_text::ReadError error = number_text::TryReadNumber(text, '.', &value);
  const Extended expected = LibraryValue(v);
  const std::string shown = text.substr(0, 60);
  if (expected.Infinity() || expected.Negated().Infinity()) {
    CHECK(error == number_text::ReadError::kOverflow, "'%s...' read as %s, the rule overflows",
          shown.c_str(), Hex(value).c_str());
  } else {
    CHECK(error == number_text::ReadError::kNone && value == expected,
          "'%s...' read as %s (error %d), the rule gives %s", shown.c_str(), Hex(value).c_str(),
          static_cast<int>(error), Hex(expected).c_str());
  }
}

// ---------------------------------------------------------------------------

constexpr std::uint64_t kPowersOfTen[] = {1,
                                          10,
                                          100,
                                          1000,
                                          10000,
                                          100000,
                                          1000000,
                                          10000000,
                                          100000000,
                                          1000000000,
                                          10000000000,
                                          100000000000,
                                          1000000000000,
                                          10000000000000,
                                          100000000000000,
                                          1000000000000000,
                                          10000000000000000,
                                          100000000000000000,
                                          1000000000000000000};

// The text of the rendering rule, from the 18-digit form s, E (|x| ~ 0.s *
// 10^E) and the sign.
std::string TextOf(std::uint64_t s, int e, bool negative) {
  char text[64];
  if (e > 18) {  // the general form: 15 digits, half up, no trailing zeros
    std::uint64_t kept = (s + 500) / 1000;
    int exponent = e - 1;
    if (kept == kPowersOfTen[15]) {
      kept = kPowersOfTen[14];
      ++exponent;
    }
    char mantissa[24];
    std::snprintf(mantissa, sizeof mantissa, "%015llu", static_cast<unsigned long long>(kept));
    std::string rest(mantissa + 1);
    rest.erase(rest.find_last_not_of('0') + 1);
    std::snprintf(text, sizeof text, "%s%c%s%sE%d", negative ? "-" : "", mantissa[0],
                  rest.empty() ? "" : ".", rest.c_str(), exponent);
    return text;
  }
  // The picture: hundredths of the 18 digits, half up.
  __extension__ using Wide = unsigned __int128;
  Wide hundredths = 0;
  if (e >= 16) {
    hundredths = Wide{s} * kPowersOfTen[e - 16];
  } else if (16 - e <= 18) {
    const std::uint64_t unit = kPowersOfTen[16 - e];
    hundredths = (s + unit / 2) / unit;
  }
  if (hundredths == 0) return ".00";
  const auto whole = static_cast<unsigned long long>(hundredths / 100);
  const unsigned cents = static_cast<unsigned>(hundredths % 100);
  if (whole == 0) {
    std::snprintf(text, sizeof text, "%s.%02u", negative ? "-" : "", cents);
  } else {
    std::snprintf(text, sizeof text, "%s%llu.%02u", negative ? "-" : "", whole, cents);
  }
  return text;
}

void CheckRendering(const std::uint8_t* bytes) {
  const Extended x = Extended::FromImage(bytes);
  std::string expected;
  if (x.MaximalExponent()) {
    expected = x.Infinity() ? (x.Negative() ? "-INF" : "INF") : "NAN";
  } else if (x.ZeroExponent() || (x.significand() & Extended::kIntegerBit) == 0) {
    expected = ".00";
  } else {
    // The digit estimate of the rule: floor(e * log10(2)) + 1, from
    // log10(2) ~ 19728 / 2^16, at most one short.
    const int binary_exponent = x.BiasedExponent() - Extended::kExponentBias;
    int e = ((binary_exponent * 19728) >> 16) + 1;
    long double s;
    {
      const number_text::X87Control state;
      s = RoundToIntegerOnX87(ScaleOnX87(HostValue(x.Magnitude()), 18 - e));
      if (s >= 1e18L) {
        s = RoundToIntegerOnX87(s / 10);
        ++e;
      }
      Keep(s);
    }
    expected = TextOf(static_cast<std::uint64_t>(s), e, x.Negative());
  }
  const std::string text = number_text::RenderNumber(x, '.');
  CHECK(text == expected, "%s renders as '%s', the rule gives '%s'", Hex(x).c_str(), text.c_str(),
        expected.c_str());
}

// ---------------------------------------------------------------------------

void CheckConversion(const std::uint8_t* bytes) {
  const Extended x = Extended::FromImage(bytes);
  long double mils, millimetres;
  {
    const number_text::X87Control state;
    mils = HostValue(x) / HostValue(number_text::MmPerMil);
    millimetres = HostValue(x) * HostValue(number_text::MmPerMil);
    Keep(mils);
    Keep(millimetres);
  }
  Extended to_mils{0x1234, 5}, to_millimetres{0x1234, 5};
  const bool mils_finite = number_text::MillimetresToMils(x, &to_mils);
  const bool millimetres_finite = number_text::MilsToMillimetres(x, &to_millimetres);
  const Extended expected_mils = LibraryValue(mils);
  const Extended expected_millimetres = LibraryValue(millimetres);
  CHECK(mils_finite == expected_mils.Finite() &&
            (!mils_finite ? to_mils == Extended(0x1234, 5) : to_mils == expected_mils),
        "%s mm: x87 %s, number_text %s (%d)", Hex(x).c_str(), Hex(expected_mils).c_str(),
        Hex(to_mils).c_str(), mils_finite);
  CHECK(millimetres_finite == expected_millimetres.Finite() &&
            (!millimetres_finite ? to_millimetres == Extended(0x1234, 5)
                                 : to_millimetres == expected_millimetres),
        "%s mil: x87 %s, number_text %s (%d)", Hex(x).c_str(), Hex(expected_millimetres).c_str(),
        Hex(to_millimetres).c_str(), millimetres_finite);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::uint8_t bytes[24] = {};
  std::memcpy(bytes, data + 1, size - 1 < sizeof bytes ? size - 1 : sizeof bytes);
  switch (data[0] % 4) {
    case 0:
      CheckArithmetic(bytes);
      break;
    case 1: {
      // A reading input of at most 4 + 5000 bytes, so that a case stays fast.
      std::uint8_t header[4] = {};
      std::memcpy(header, data + 1, size - 1 < 4 ? size - 1 : 4);
      std::string input(reinterpret_cast<const char*>(header), 4);
      if (size > 5)
        input.append(reinterpret_cast<const char*>(data + 5), size - 5 < 5000 ? size - 5 : 5000);
      CheckReading(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
      break;
    }
    case 2:
      CheckRendering(bytes);
      break;
    default:
      CheckConversion(bytes);
      break;
  }
  return 0;
}
