// The user's decimal symbol on Win32: LOCALE_SDECIMAL of the thread's locale.
#include <windows.h>

#include <string>

#include "user_locale/user_locale.h"

namespace user_locale {

std::string UserDecimalSymbol() {
  char symbol[16] = {};
  const int length = GetLocaleInfoA(GetThreadLocale(), LOCALE_SDECIMAL, symbol, sizeof symbol);
  // length counts the terminating NUL; 0 means the query failed.
  return length > 0 ? std::string(symbol, static_cast<std::size_t>(length - 1)) : std::string();
}

}  // namespace user_locale
