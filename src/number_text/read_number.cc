// Reading in two stages: the syntax fills a DecimalText, then the value is
// computed from it. Both stages are linear in the length of the text.
#include <cmath>
#include <cstdint>

#include "number_text/fpu_scope.h"
#include "number_text/number_text.h"
#include "number_text/powers_of_ten.h"

namespace number_text {
namespace {

// The syntax elements of an accepted text.
struct DecimalText {
  bool negative = false;
  std::string_view integer_digits;
  std::string_view fraction_digits;
  int exponent = 0;  // |exponent| <= 4999
};

// Exponent digits are read while the exponent so far is below this; a digit
// left over after it is reached means the magnitude is 5000 or more.
constexpr int kExponentReadLimit = 500;

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view UpToNul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

ReadError ParseSyntax(std::string_view text, char separator, DecimalText* out) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const auto digits = [&p, end] {
    const char* begin = p;
    while (p != end && IsDigit(*p)) ++p;
    return std::string_view(begin, static_cast<std::size_t>(p - begin));
  };

  while (p != end && *p == ' ') ++p;
  if (p != end && (*p == '+' || *p == '-')) out->negative = *p++ == '-';
  out->integer_digits = digits();
  bool has_separator = false;
  if (p != end && *p == separator) {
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
  return p == end ? ReadError::kNone : ReadError::kUnexpectedChar;
}

// A := A * 10 + d for every digit, each operation rounded to nearest. While
// A * 10 + d fits in 64 bits the extended operations are exact, so that part
// runs on integers; the rest runs in extended precision.
ReadError Accumulate(const DecimalText& text, long double* accumulated) {
  std::uint64_t exact = 0;
  long double a = 0.0L;
  bool rounded = false;
  for (std::string_view part : {text.integer_digits, text.fraction_digits}) {
    for (char c : part) {
      const unsigned digit = static_cast<unsigned>(c - '0');
      if (!rounded) {
        if (exact <= (UINT64_MAX - digit) / 10) {
          exact = exact * 10 + digit;
          continue;
        }
        a = static_cast<long double>(exact);
        rounded = true;
      }
      a = a * 10.0L;
      a = a + static_cast<long double>(digit);
      // An infinite A stays infinite: the text is rejected whatever follows.
      if (std::isinf(a)) return ReadError::kOverflow;
    }
  }
  *accumulated = rounded ? a : static_cast<long double>(exact);
  return ReadError::kNone;
}

ReadError ComputeValue(const DecimalText& text, long double* value) {
  detail::FpuScope scope;
  long double v;
  if (const ReadError error = Accumulate(text, &v); error != ReadError::kNone) return error;
  const std::int64_t scale =
      text.exponent - static_cast<std::int64_t>(text.fraction_digits.size());
  v = ScaleByPowerOfTen(v, scale);
  if (std::isinf(v)) return ReadError::kOverflow;
  if (text.negative) v = -v;
  detail::FpuScope::Keep(v);
  *value = v;
  return ReadError::kNone;
}

}  // namespace

ReadError TryReadNumber(std::string_view text, char separator, long double* value) {
  DecimalText parsed;
  if (const ReadError error = ParseSyntax(UpToNul(text), separator, &parsed);
      error != ReadError::kNone) {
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
