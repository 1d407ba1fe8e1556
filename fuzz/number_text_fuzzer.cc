// Fuzzes reading and rendering.
//
// Input: the first byte chooses the decimal separator (bit 0: "." or ",") and
// the x87 control word that the calls run under (bits 1 to 3); the rest is the
// field text. For every input:
//  - a syntax checker written here (a transition table, unlike the reader's
//    scan) agrees with TryReadNumber on which texts are numbers; for a valid
//    text, overflow is reported exactly where the digits' magnitude puts the
//    value beyond the range, the value lies within that magnitude, and in the
//    nearest-value domain (at most 19 significant digits, a scale of at most
//    27 in magnitude) it equals glibc's strtold bit for bit; everywhere it
//    equals the reading rule carried out literally on the x87 unit, or is
//    rejected exactly where that overflows;
//  - ReadNumber gives the same bits, or throws EConvertError with the exact
//    message; nothing else throws anywhere;
//  - "-" before an unsigned text negates exactly, "+" changes nothing, and a
//    text without the other point character reads the same with that
//    character as the separator;
//  - RenderNumber of the value read, and of the text's first 10 bytes taken as
//    an 80-bit pattern, gives 3 to 22 characters in the picture form, the
//    general form, or INF, -INF, NAN, and the text reads back to the value
//    within the rounding;
//  - under any control word (rounding, precision, unmasked faults) the calls
//    give the same results, leave the control word as found and set no flag.
#include <locale.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "host_value.h"
#include "number_text/number_text.h"
#include "number_text/powers_of_ten.h"

namespace {

using number_text::ReadError;

// ---------------------------------------------------------------------------
// The x87 environment.

constexpr std::uint16_t kDefaultControl = 0x037F;
// Control words a caller might leave in force, none of which may change a
// result: every rounding mode, 53- and 24-bit precision, and faults unmasked
// (0x1332: nearest, 64 bits, invalid, division by zero and overflow unmasked;
// 0x0F72: the same faults under rounding towards zero).
constexpr std::uint16_t kControlWords[8] = {0x037F, 0x0F7F, 0x077F, 0x0B7F,
                                            0x027F, 0x007F, 0x1332, 0x0F72};

std::uint16_t ControlWord() {
  std::uint16_t control;
  asm volatile("fnstcw %0" : "=m"(control) : : "memory");
  return control;
}
void SetControlWord(std::uint16_t control) { asm volatile("fldcw %0" : : "m"(control) : "memory"); }
std::uint16_t StatusFlags() {
  std::uint16_t status;
  asm volatile("fnstsw %0" : "=m"(status) : : "memory");
  return status & 0x3F;
}
void ClearFlags() { asm volatile("fnclex" : : : "memory"); }

// ---------------------------------------------------------------------------
// 80-bit patterns, read through Extended (host_value.h).

number_text::Extended BitsOf(long double value) { return LibraryValue(value); }

long double Negated(long double value) { return HostValue(LibraryValue(value).Negated()); }

// ---------------------------------------------------------------------------
// The syntax, as a transition table over character classes.

enum Class { kBlank, kSign, kDigit, kPoint, kLetter, kOther, kClasses };
enum State {
  kLead,
  kSigned,
  kInteger,
  kFraction,
  kExponentLetter,
  kExponentSign,
  kExponentDigits,
  kTrail,
  kReject,
  kStates
};

// clang-format off
constexpr State kNext[kStates][kClasses] = {
    //                 blank   sign           digit            point      letter           other
    /* lead      */ {kLead,   kSigned,       kInteger,        kFraction, kReject,         kReject},
    /* signed    */ {kReject, kReject,       kInteger,        kFraction, kReject,         kReject},
    /* integer   */ {kTrail,  kReject,       kInteger,        kFraction, kExponentLetter, kReject},
    /* fraction  */ {kTrail,  kReject,       kFraction,       kReject,   kExponentLetter, kReject},
    /* E         */ {kTrail,  kExponentSign, kExponentDigits, kReject,   kReject,         kReject},
    /* E sign    */ {kTrail,  kReject,       kExponentDigits, kReject,   kReject,         kReject},
    /* E digits  */ {kTrail,  kReject,       kExponentDigits, kReject,   kReject,         kReject},
    /* trail     */ {kTrail,  kReject,       kReject,         kReject,   kReject,         kReject},
    /* reject    */ {kReject, kReject,       kReject,         kReject,   kReject,         kReject},
};
// clang-format on
constexpr bool kAccepting[kStates] = {false, false, true, true, true, true, true, true, false};

struct Syntax {
  bool valid = false;
  bool negative = false;
  std::string digits;  // the integer digits, then the fraction digits
  long fraction_digits = 0;
  int exponent = 0;
};

Syntax CheckSyntax(std::string_view text, char separator) {
  Syntax syntax;
  std::string exponent_digits;
  bool negative_exponent = false;
  State state = kLead;
  for (char c : text) {
    const Class type = c == ' '               ? kBlank
                       : c == '+' || c == '-' ? kSign
                       : c >= '0' && c <= '9' ? kDigit
                       : c == separator       ? kPoint
                       : c == 'E' || c == 'e' ? kLetter
                                              : kOther;
    const State next = kNext[state][type];
    if (next == kSigned) syntax.negative = c == '-';
    if (next == kExponentSign) negative_exponent = c == '-';
    if (type == kDigit && (next == kInteger || next == kFraction)) syntax.digits += c;
    if (type == kDigit && next == kFraction) ++syntax.fraction_digits;
    if (type == kDigit && next == kExponentDigits) exponent_digits += c;
    state = next;
  }
  if (!kAccepting[state]) return {};
  // The exponent's magnitude, leading zeros aside, must stay below 5000.
  const std::size_t first = exponent_digits.find_first_not_of('0');
  const std::string magnitude = first == std::string::npos ? "" : exponent_digits.substr(first);
  if (magnitude.size() > 4 || (magnitude.size() == 4 && magnitude >= "5000")) return {};
  const int value = magnitude.empty() ? 0 : std::atoi(magnitude.c_str());
  syntax.exponent = negative_exponent ? -value : value;
  syntax.valid = true;
  return syntax;
}

// ---------------------------------------------------------------------------
// Reading.

locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

struct Read {
  ReadError error = ReadError::kNone;
  long double value = 0;
};

Read TryRead(std::string_view text, char separator) {
  Read read;
  number_text::Extended value{};
  read.error = number_text::TryReadNumber(text, separator, &value);
  read.value = HostValue(value);
  return read;
}

bool SameRead(const Read& a, const Read& b) {
  return a.error == b.error && (a.error != ReadError::kNone || BitsOf(a.value) == BitsOf(b.value));
}

// The reading rule carried out on the x87 unit in its default state (nearest,
// 64-bit precision, faults masked): A := A * 10 + d, one rounding each, then
// the table steps, or zero for a scale of -5120 or less. Infinity where an
// operation overflowed. Leaves no flag set.
long double LiteralRead(const Syntax& syntax) {
  long double a = 0;
  for (const char c : syntax.digits) {
    a = a * 10;
    a = a + static_cast<long double>(c - '0');
  }
  const long scale = syntax.exponent - syntax.fraction_digits;
  const long m = std::labs(scale);
  long double v = a;
  if (m >= 5120) {
    v = std::isinf(a) ? a : 0;  // only a negative scale gets there
  } else if (m != 0) {
    const auto step = [&v, scale](number_text::Extended power) {
      v = scale < 0 ? v / HostValue(power) : v * HostValue(power);
    };
    step(number_text::SmallPowerOfTen(static_cast<int>(m % 32)));
    if ((m / 32) % 16 != 0) step(number_text::MiddlePowerOfTen(static_cast<int>((m / 32) % 16)));
    if (m / 512 != 0) step(number_text::LargePowerOfTen(static_cast<int>(m / 512)));
  }
  ClearFlags();
  return syntax.negative ? -v : v;
}

void CheckValue(std::string_view text, const Syntax& syntax, const Read& read) {
  {
    const long double literal = LiteralRead(syntax);
    const std::string shown(text.substr(0, 80));
    if (std::isinf(literal)) {
      CHECK(read.error == ReadError::kOverflow, "'%s...' accepted, the rule overflows",
            shown.c_str());
    } else {
      CHECK(read.error == ReadError::kNone && BitsOf(read.value) == BitsOf(literal),
            "'%s...' read %.21Lg (error %d), the rule gives %.21Lg", shown.c_str(), read.value,
            static_cast<int>(read.error), literal);
    }
  }

  const std::size_t first = syntax.digits.find_first_not_of('0');
  const std::string significant =
      first == std::string::npos ? std::string() : syntax.digits.substr(first);
  const long length = static_cast<long>(significant.size());
  const long scale = syntax.exponent - syntax.fraction_digits;
  const std::string shown(text.substr(0, 80));

  if (length >= 4934) {  // A >= 10^4933: the accumulation overflows
    CHECK(read.error == ReadError::kOverflow, "'%s...' (%ld digits)", shown.c_str(), length);
    return;
  }
  if (length == 0 || (length <= 4932 && scale <= -5120)) {  // zero, with the text's sign
    CHECK(read.error == ReadError::kNone, "'%s...'", shown.c_str());
    CHECK(read.value == 0 && std::signbit(read.value) == syntax.negative, "'%s...'", shown.c_str());
    return;
  }
  if (length > 4932) return;  // A may or may not overflow
  // The value lies in [10^magnitude, 10^(magnitude + 1)), up to roundings.
  const long magnitude = length - 1 + scale;
  if (magnitude >= 4933) {
    CHECK(read.error == ReadError::kOverflow, "'%s...' magnitude %ld", shown.c_str(), magnitude);
    return;
  }
  if (magnitude <= 4930) {
    CHECK(read.error == ReadError::kNone, "'%s...' error %d", shown.c_str(),
          static_cast<int>(read.error));
  }
  if (read.error != ReadError::kNone) return;
  CHECK(std::isfinite(read.value), "'%s...'", shown.c_str());
  CHECK(std::signbit(read.value) == syntax.negative, "'%s...'", shown.c_str());
  const long double size = std::fabs(read.value);
  if (magnitude >= -4900) {
    const long double log = std::log10(size);
    CHECK(log >= magnitude - 1e-9L && log <= magnitude + 1 + 1e-9L,
          "'%s...' log %Lg, magnitude %ld", shown.c_str(), log, magnitude);
  } else {
    // Deep in the subnormal range each of the three scaling steps may round to
    // the grid of the smallest subnormal value.
    const long double grid = std::numeric_limits<long double>::denorm_min();
    CHECK(size <= std::pow(10.0L, magnitude + 1) * (1 + 1e-6L) + 3 * grid,
          "'%s...' %Lg, magnitude %ld", shown.c_str(), size, magnitude);
  }

  if (length <= 19 && scale >= -27 && scale <= 27) {  // the nearest value
    const std::string plain =
        (syntax.negative ? "-" : "") + significant + "e" + std::to_string(scale);
    char* end = nullptr;
    const long double nearest = strtold_l(plain.c_str(), &end, CLocale());
    CHECK(*end == '\0' && BitsOf(nearest) == BitsOf(read.value), "'%s' read %.21Lg, strtold %.21Lg",
          shown.c_str(), read.value, nearest);
  }
}

// ---------------------------------------------------------------------------
// Rendering.

bool AllDigits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

void CheckRendered(long double value, char separator, const std::string& text) {
  const number_text::Extended bits = BitsOf(value);
  const bool negative = bits.Negative();
  const int exponent = bits.BiasedExponent();
  const bool integer_bit = (bits.significand() & number_text::Extended::kIntegerBit) != 0;
  if (bits.MaximalExponent()) {
    if (bits.Infinity()) {
      CHECK(text == (negative ? "-INF" : "INF"), "%s", text.c_str());
    } else if (integer_bit) {
      CHECK(text == "NAN", "%s", text.c_str());
    } else {  // an encoding no arithmetic produces: any of the fixed texts
      CHECK(text == "INF" || text == "-INF" || text == "NAN", "%s", text.c_str());
    }
    return;
  }
  CHECK(text.size() >= 3 && text.size() <= 22, "'%s'", text.c_str());
  for (char c : text) {
    CHECK((c >= '0' && c <= '9') || c == '-' || c == separator || c == 'E', "'%s'", text.c_str());
  }
  if (exponent != 0 && !integer_bit) return;  // unnormal: no particular text

  const bool minus = text[0] == '-';
  const std::string_view body = std::string_view(text).substr(minus ? 1 : 0);
  Read back = TryRead(text, separator);
  CHECK(back.error == ReadError::kNone, "'%s' does not read back", text.c_str());
  const long double size = std::fabs(value);
  const long double error = std::fabs(back.value - value);

  if (const std::size_t e = body.find('E'); e != std::string_view::npos) {
    // The general form is d[<separator>ddd]E<exponent>: 1 to 15 digits, no trailing
    // zero, exponent >= 18.
    const std::string_view mantissa = body.substr(0, e);
    const std::string_view power = body.substr(e + 1);
    CHECK(minus == negative, "'%s'", text.c_str());
    CHECK(!mantissa.empty() && mantissa[0] >= '1' && mantissa[0] <= '9', "'%s'", text.c_str());
    if (mantissa.size() > 1) {
      CHECK(mantissa[1] == separator && mantissa.size() >= 3 && mantissa.size() <= 16 &&
                AllDigits(mantissa.substr(2)) && mantissa.back() != '0',
            "'%s'", text.c_str());
    }
    CHECK(!power.empty() && power[0] != '0' && AllDigits(power) && power.size() <= 4 &&
              std::atoi(std::string(power).c_str()) >= 18,
          "'%s'", text.c_str());
    CHECK(error <= size * 6e-15L, "'%s' reads back %.21Lg for %.21Lg", text.c_str(), back.value,
          value);
    return;
  }

  // The picture form is [-][integer digits without a leading zero]<separator>dd.
  const std::size_t point = body.find(separator);
  CHECK(point != std::string_view::npos && point + 3 == body.size(), "'%s'", text.c_str());
  const std::string_view integer = body.substr(0, point);
  CHECK(AllDigits(integer) && AllDigits(body.substr(point + 1)) && integer.size() <= 18, "'%s'",
        text.c_str());
  CHECK(integer.empty() || integer[0] != '0', "'%s'", text.c_str());
  const bool zero_text = integer.empty() && body.substr(point + 1) == "00";
  CHECK(exponent != 0 || zero_text, "'%s' for a zero or subnormal value", text.c_str());
  if (zero_text) {
    CHECK(!minus, "'%s'", text.c_str());
    CHECK(exponent == 0 || size < 0.0050001L, "'%s' for %.21Lg", text.c_str(), value);
  } else {
    CHECK(minus == negative, "'%s' for %.21Lg", text.c_str(), value);
  }
  if (exponent != 0) {
    CHECK(error <= 0.0050001L + size * 1e-16L, "'%s' reads back %.21Lg for %.21Lg", text.c_str(),
          back.value, value);
  }
}

// ---------------------------------------------------------------------------

// Everything the library computes for one input, under the control word in
// force.
struct Results {
  Read read;
  Read negated;  // "-" put before the text, when it has no sign
  Read plus;     // "+" put before the text, when it has no sign
  Read other;    // under the other point character, when the text lacks it
  std::string rendered;
  std::string rendered_raw;
};

struct Input {
  std::string_view text;
  char separator;
  std::string signed_minus, signed_plus;  // empty: the text has a sign, or none can go in
  std::string swapped;                    // empty: the text holds the other point character
  bool has_raw = false;
  long double raw = 0;
};

Results Compute(const Input& input) {
  Results results;
  const char other = input.separator == '.' ? ',' : '.';
  results.read = TryRead(input.text, input.separator);
  if (!input.signed_minus.empty()) {
    results.negated = TryRead(input.signed_minus, input.separator);
    results.plus = TryRead(input.signed_plus, input.separator);
  }
  if (!input.swapped.empty()) results.other = TryRead(input.swapped, other);
  if (results.read.error == ReadError::kNone) {
    results.rendered = number_text::RenderNumber(LibraryValue(results.read.value), input.separator);
  }
  if (input.has_raw) {
    results.rendered_raw = number_text::RenderNumber(LibraryValue(input.raw), input.separator);
  }
  return results;
}

bool SameResults(const Results& a, const Results& b) {
  return SameRead(a.read, b.read) && SameRead(a.negated, b.negated) && SameRead(a.plus, b.plus) &&
         SameRead(a.other, b.other) && a.rendered == b.rendered && a.rendered_raw == b.rendered_raw;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Input input;
  input.separator = (data[0] & 1) != 0 ? ',' : '.';
  const std::uint16_t control = kControlWords[(data[0] >> 1) & 7];
  input.text = std::string_view(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view field = input.text.substr(0, input.text.find('\0'));
  const char other = input.separator == '.' ? ',' : '.';

  const std::size_t start = field.find_first_not_of(' ');
  if (start != std::string_view::npos && field[start] != '+' && field[start] != '-') {
    input.signed_minus =
        std::string(field.substr(0, start)) + '-' + std::string(field.substr(start));
    input.signed_plus =
        std::string(field.substr(0, start)) + '+' + std::string(field.substr(start));
  }
  if (field.find(other) == std::string_view::npos) {
    input.swapped = std::string(field);
    for (char& c : input.swapped) {
      if (c == input.separator) c = other;
    }
  }
  if (input.text.size() >= 10) {
    input.has_raw = true;
    input.raw = HostValue(number_text::Extended::FromImage(
        reinterpret_cast<const unsigned char*>(input.text.data())));
  }

  SetControlWord(kDefaultControl);
  ClearFlags();
  const Results results = Compute(input);
  CHECK(ControlWord() == kDefaultControl && StatusFlags() == 0, "flags %x", StatusFlags());

  if (control != kDefaultControl) {
    SetControlWord(control);
    const std::uint16_t control_set = ControlWord();  // reserved bit 6 reads as 1
    const Results under_control = Compute(input);
    const std::uint16_t control_after = ControlWord();
    const std::uint16_t flags_after = StatusFlags();
    SetControlWord(kDefaultControl);
    ClearFlags();
    CHECK(control_after == control_set && flags_after == 0, "control %x: now %x, flags %x",
          control_set, control_after, flags_after);
    CHECK(SameResults(results, under_control), "control %x changes a result", control);
  }

  // Checks the syntax, then the value.
  const Syntax syntax = CheckSyntax(field, input.separator);
  const Read& read = results.read;
  const std::string shown(field.substr(0, 80));
  if (!syntax.valid) {
    CHECK(read.error != ReadError::kNone && read.error != ReadError::kOverflow,
          "'%s' accepted, error %d", shown.c_str(), static_cast<int>(read.error));
  } else {
    CHECK(read.error == ReadError::kNone || read.error == ReadError::kOverflow,
          "'%s' rejected as syntax, error %d", shown.c_str(), static_cast<int>(read.error));
    CheckValue(field, syntax, read);
  }

  // Checks the throwing interface.
  try {
    const long double value = HostValue(number_text::ReadNumber(input.text, input.separator));
    CHECK(read.error == ReadError::kNone && BitsOf(value) == BitsOf(read.value), "'%s'",
          shown.c_str());
  } catch (const number_text::EConvertError& error) {
    CHECK(read.error != ReadError::kNone, "'%s'", shown.c_str());
    const std::string message = "'" + std::string(field) + "' is not a valid floating point value";
    CHECK(message == error.what(), "'%s'", error.what());
  }

  // Checks that a sign and the other point character change the reading as they should.
  if (!input.signed_minus.empty()) {
    CHECK(results.negated.error == read.error && results.plus.error == read.error, "'%s'",
          shown.c_str());
    if (read.error == ReadError::kNone) {
      CHECK(BitsOf(results.negated.value) == BitsOf(Negated(read.value)), "'%s'", shown.c_str());
      CHECK(BitsOf(results.plus.value) == BitsOf(read.value), "'%s'", shown.c_str());
    }
  }
  if (!input.swapped.empty()) CHECK(SameRead(results.other, read), "'%s'", shown.c_str());

  // Checks the rendered texts.
  if (read.error == ReadError::kNone) CheckRendered(read.value, input.separator, results.rendered);
  if (input.has_raw) CheckRendered(input.raw, input.separator, results.rendered_raw);
  return 0;
}
