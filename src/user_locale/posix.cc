// The user's decimal symbol on Linux: the radix character of the user's
// numeric locale.
#include <langinfo.h>
#include <locale.h>

#include <string>

#include "user_locale/user_locale.h"

namespace user_locale {

std::string UserDecimalSymbol() {
  // A locale object of our own leaves the process's locale (which Qt has set
  // from the environment) unread and unchanged.
  const locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return std::string();
  const char* symbol = nl_langinfo_l(RADIXCHAR, locale);
  std::string result = symbol != nullptr ? std::string(symbol) : std::string();
  freelocale(locale);
  return result;
}

}  // namespace user_locale
