#include "number_text/number_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#include <locale.h>
#endif

#include <cstring>

namespace number_text {
namespace {

// Set between events only (at start, and when the user's settings change),
// always on the GUI thread.
char g_separator = '.';

}  // namespace

char DecimalSeparator() { return g_separator; }

void SetDecimalSeparator(char separator) { g_separator = separator; }

char UserDecimalSeparator() {
#ifdef _WIN32
  char symbol[8] = {};
  const int length = GetLocaleInfoA(GetThreadLocale(), LOCALE_SDECIMAL, symbol, sizeof symbol);
  // length counts the terminating NUL: 2 is exactly one character.
  return length == 2 ? symbol[0] : '.';
#else
  // A locale object of our own: the process's locale (which a toolkit may have
  // set) is neither read nor changed.
  const locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return '.';
  const char* symbol = nl_langinfo_l(RADIXCHAR, locale);
  const char separator = symbol != nullptr && std::strlen(symbol) == 1 ? symbol[0] : '.';
  freelocale(locale);
  return separator;
#endif
}

void RefreshDecimalSeparator() { SetDecimalSeparator(UserDecimalSeparator()); }

}  // namespace number_text
