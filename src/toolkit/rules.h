// Rules of the toolkit that are plain functions of their arguments, the same
// on every backend.
#pragma once

#include <string>
#include <string_view>

namespace toolkit {

// The title of the application for a program file path: the name after the
// last directory separator, cut at its first ".", every character after the
// first in lower case ("/usr/bin/MMMIL.bin" gives "Mmmil").
std::string ApplicationTitle(std::string_view program_path);
// The error box's text for a failure's message: the message, with "." added
// when its last character's code is above that of ".".
std::string ErrorBoxText(std::string_view message);
// Whether a field's text, text_width pixels wide in the field's font, fits
// the inner_width pixels between the field's inner margins, with the caret
// after its last character (one pixel), so that the field does not scroll it.
// A text that does not fit is partly out of sight, and the field's tooltip
// shows it whole.
bool TextFits(int text_width, int inner_width);

}  // namespace toolkit
