// Prints the user's decimal separator as the program reads it at start, for
// tests/wine/regional_settings_test.sh.
#include <cstdio>

#include "main_window/Unit1.h"

int main() {
  std::printf("[%c]\n", main_window::UserDecimalSeparator());
  return 0;
}
