// This reads the user's decimal symbol as the platform reports it, for the
// window and the command line alike, so that both take the same separator.
// It needs no window toolkit.
#pragma once

#include <string>

namespace user_locale {

// Returns the user's decimal symbol, as the platform reports it now; empty
// when it cannot be read. On Linux the radix character of the user's numeric locale
// (LC_ALL, LC_NUMERIC, LANG as the C library resolves them), read without
// touching the process's own locale; on Windows LOCALE_SDECIMAL of the
// thread's locale, which is the user's default unless the program sets
// another (the window resets it to the user's default on the regional-settings
// notice).
std::string UserDecimalSymbol();

// Returns the decimal separator that the user's decimal symbol gives by
// number_text::DecimalSeparatorOf, as the platform reports the symbol now.
char UserDecimalSeparator();

}  // namespace user_locale
