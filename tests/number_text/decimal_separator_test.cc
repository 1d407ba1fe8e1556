#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

#include "extended_matchers.h"
#include "number_text/number_text.h"

#ifndef _WIN32
// With LOCPATH set, glibc's newlocale builds a list of directories from it
// (argz_add_sep) and never frees it. A test below points LOCPATH at the
// build's own locales, so LeakSanitizer, when built in, is told to overlook
// that list.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }
#endif

namespace number_text {
namespace {

TEST(DecimalSeparatorOf, OneCharacterOrThePoint) {
  struct Row {
    const char* reason;
    std::string_view symbol;
    char separator;
  };
  const Row rows[] = {
      {"a comma", ",", ','},
      {"a point", ".", '.'},
      {"any one character", "'", '\''},
      {"an 8-bit character", "\xE9", '\xE9'},
      {"two characters fall back to the point", ",,", '.'},
      {"a two-byte UTF-8 radix (U+066B) falls back to the point", "\xD9\xAB", '.'},
      {"an empty symbol (a failed query) gives the point", "", '.'},
      {"a NUL byte counts as a character of the symbol", std::string_view(",\0", 2), '.'},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DecimalSeparatorOf(row.symbol), row.separator) << row.reason;
  }
}

#ifndef _WIN32
// The process's own locale, which a toolkit sets from the environment, plays
// no part in reading and rendering: the separator is the argument alone.
TEST(DecimalSeparator, ProcessLocalePlaysNoPart) {
  const char* saved_locpath = std::getenv("LOCPATH");
  const std::string locpath = saved_locpath != nullptr ? saved_locpath : "";
  setenv("LOCPATH", MMMIL_TEST_LOCALE_DIR, 1);
  const bool comma_locale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  const std::string process_point = std::localeconv()->decimal_point;
  Extended value{}, ignored{};
  const ReadError point_error = TryReadNumber("2.54", '.', &value);
  const ReadError comma_error = TryReadNumber("2,54", '.', &ignored);
  const std::string text = RenderNumber(FromDouble(-12.5), '.');
  std::setlocale(LC_ALL, "C");
  if (saved_locpath != nullptr) {
    setenv("LOCPATH", locpath.c_str(), 1);
  } else {
    unsetenv("LOCPATH");
  }

  ASSERT_TRUE(comma_locale) << "de_DE.UTF-8 is compiled by the CTest fixture user_locales";
  ASSERT_EQ(process_point, ",");
  EXPECT_EQ(point_error, ReadError::kNone);
  EXPECT_TRUE(SameBits(value, Extended{0x4000, 0xA28F5C28F5C28F5C}));
  EXPECT_EQ(comma_error, ReadError::kUnexpectedChar);
  EXPECT_EQ(text, "-12.50");
}
#endif

}  // namespace
}  // namespace number_text
