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

}  // namespace toolkit
