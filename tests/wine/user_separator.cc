// Prints the user's decimal separator as the program reads it at start, for
// tests/wine/regional_settings_test.sh.
#include <cstdio>

#include "main_window/Unit1.h"
#include "user_locale/user_locale.h"

int main() {
  std::printf("[%c]\n", user_locale::UserDecimalSeparator());
  return 0;
}
