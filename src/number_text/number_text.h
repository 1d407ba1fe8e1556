// Number text: reading a field text as an 80-bit number value, rendering a
// number value with two decimals, and the rule that turns the user's decimal
// symbol into the decimal separator.
//
// Every function here is pure: the separator is an argument of each call, no
// state is kept between calls and no operating-system service is asked.
// Nothing here depends on a window toolkit or on the C library's locale. A
// number value is an Extended (extended.h), the x87's 80-bit format, and every
// call computes on it in integers (arithmetic.h), rounding as the x87 does
// with round to nearest, ties to even, at 64-bit precision, all faults masked:
// the same bits on every processor, whatever the caller left in its
// floating-point unit, which nothing here touches.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "number_text/extended.h"

namespace number_text {

// The failures that number_text reports; every exception it throws derives
// from it.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A field text that is not a number. what() is
// "'<text>' is not a valid floating point value".
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Why a text was rejected: one reason for each rule of the reading.
enum class ReadError {
  kNone,
  kNoMantissa,        // neither a digit nor the separator before the exponent or end
  kUnexpectedChar,    // a character that no element of the syntax allows there
  kExponentTooLarge,  // exponent magnitude of 5000 or more
  kOverflow,          // the value exceeds the largest finite number value
};

// Reads text as a number value, strictly:
//   [blanks] [+|-] [digits] [separator [digits]] [(E|e) [+|-] [digits]] [blanks]
// with at least one digit or the separator before the exponent. A blank is the
// space character only. An exponent of magnitude 5000 or more is rejected; an
// exponent letter without digits means exponent 0. The text ends at its first
// NUL character, if any.
//
// The value is not a nearest-value conversion: the digits are accumulated as
// A := A * 10 + d, each operation rounded to nearest, then A is scaled by
// 10^(exponent - fraction digits) with ScaleByPowerOfTen; a scale of -5120 or
// less gives zero. "-" negates, zero included. If any of those operations
// overflows, the text is rejected. Up to 19 significant digits and a scale of
// magnitude up to 27 the result is the nearest value.
//
// Never throws, never allocates; on success stores the value in *value.
ReadError TryReadNumber(std::string_view text, char separator, Extended* value);

// The message of the EConvertError for text.
std::string ConvertErrorMessage(std::string_view text);

// Throws the EConvertError for text.
[[noreturn]] void ThrowConvertError(std::string_view text);

// TryReadNumber under the given separator, or EConvertError.
inline Extended ReadNumber(std::string_view text, char separator) {
  Extended value;
  if (TryReadNumber(text, separator, &value) != ReadError::kNone) ThrowConvertError(text);
  return value;
}

// Renders value with the picture "#.00": integer digits without a leading
// zero, the separator, exactly two decimals, "-" for a negative value that does
// not round to zero. Rounding at the second decimal is half away from zero,
// applied to the value's 18-significant-digit form. Magnitudes of 10^18 and
// more after rounding take the general form "d.dddE<exp>" with up to 15
// significant digits; infinities give "INF" and "-INF", NaN gives "NAN".
// Never fails.
std::string RenderNumber(Extended value, char separator);

// 0.0254 mm per mil, the nearest number value: 0xD013A92A30553261 * 2^-69.
inline constexpr Extended MmPerMil{0x3FF9, 0xD013A92A30553261};

// millimetres / MmPerMil into *mils, one division rounded to nearest, ties to
// even, with gradual underflow. False, with *mils untouched, when the quotient
// is not finite: a millimetre value above about 3.02e4930 overflows, and an
// infinity, a NaN or an encoding that no arithmetic produces gives no number.
bool MillimetresToMils(Extended millimetres, Extended* mils);

// mils * MmPerMil into *millimetres, one multiplication rounded the same way;
// a product too small to represent becomes subnormal or zero, silently. False,
// with *millimetres untouched, when the product is not finite, as for
// MillimetresToMils.
bool MilsToMillimetres(Extended mils, Extended* millimetres);

// The decimal separator for the user's decimal symbol (the bytes of the
// symbol as the platform reports it): the symbol when it is exactly one 8-bit
// character, else ".". An empty symbol, which is what a failed query gives,
// is "." too.
char DecimalSeparatorOf(std::string_view symbol);

}  // namespace number_text
