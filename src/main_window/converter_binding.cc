/*
 * Translates the toolkit's modifier flags and regional decimal symbol into the forms that the
 * converter works with.
 */
#include "main_window/converter_binding.h"

#include "number_text/number_text.h"

namespace main_window {

// The converter's key-down takes the toolkit's virtual-key codes unchanged.
static_assert(converter::kVirtualKeyEscape == toolkit::vkEscape);

converter::ShiftState ConverterShiftState(toolkit::ShiftState shift) {
  unsigned state = converter::kShiftNone;
  // Flags are mapped one by one, so the two sets need not share bit values; other toolkit flags
  // are dropped.
  if (shift & toolkit::kShiftShift) state |= converter::kShiftShift;
  if (shift & toolkit::kShiftAlt) state |= converter::kShiftAlt;
  if (shift & toolkit::kShiftCtrl) state |= converter::kShiftCtrl;
  return static_cast<converter::ShiftState>(state);
}

char UserDecimalSeparator() {
  return number_text::DecimalSeparatorOf(toolkit::UserDecimalSymbol());
}

}  // namespace main_window
