// Prints the user's decimal separator as the program reads it at start, for
// tests/wine/regional_settings_test.sh.
#include <cstdio>

#include "number_text/number_text.h"

int main() {
  std::printf("[%c]\n", number_text::UserDecimalSeparator());
  return 0;
}
