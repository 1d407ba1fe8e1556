#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "number_text/number_text.h"

namespace number_text {
namespace {

#ifdef _WIN32

// Windows: the separator is the decimal symbol of the thread's locale. The
// user's own overrides (the regional settings) are checked by
// tests/wine/regional_settings_test.sh in a Wine prefix of its own; here the
// thread runs under locales that are not the user's, whose symbols are fixed.
struct LocaleCase {
  const char* name;
  LCID locale;
  char separator;
};

constexpr LocaleCase kLocales[] = {
    {"German (Germany)", MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT), ','},
    {"French (France)", MAKELCID(MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), SORT_DEFAULT), ','},
    {"English (United Kingdom)",
     MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), SORT_DEFAULT), '.'},
    {"Japanese", MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), SORT_DEFAULT), '.'},
};

// Runs f with the thread's locale set to locale, and restores it.
template <typename F>
auto UnderThreadLocale(LCID locale, F f) {
  const LCID saved = GetThreadLocale();
  EXPECT_TRUE(SetThreadLocale(locale));
  const auto result = f();
  SetThreadLocale(saved);
  return result;
}

TEST(DecimalSeparator, FollowsTheThreadLocale) {
  for (const LocaleCase& row : kLocales) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(UnderThreadLocale(row.locale, UserDecimalSeparator), row.separator);
  }
}

TEST(DecimalSeparator, SetAndRefresh) {
  SetDecimalSeparator('x');
  EXPECT_EQ(DecimalSeparator(), 'x');
  const char german = UnderThreadLocale(kLocales[0].locale, [] {
    RefreshDecimalSeparator();
    return DecimalSeparator();
  });
  EXPECT_EQ(german, ',');
  SetDecimalSeparator('.');
}

#else

// Runs UserDecimalSeparator() with LC_ALL set to locale_name, and restores it.
char SeparatorUnder(const char* locale_name) {
  const char* saved = std::getenv("LC_ALL");
  const std::string previous = saved ? saved : "";
  setenv("LC_ALL", locale_name, 1);
  const char separator = UserDecimalSeparator();
  if (saved) {
    setenv("LC_ALL", previous.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  return separator;
}

TEST(DecimalSeparator, FallsBackToPointForUnknownLocales) {
  EXPECT_EQ(SeparatorUnder("C"), '.');
  EXPECT_EQ(SeparatorUnder("no_SUCH.locale"), '.');
}

TEST(DecimalSeparator, ReadingDoesNotChangeTheProcessLocale) {
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  SeparatorUnder("C.UTF-8");
  EXPECT_EQ(before, std::setlocale(LC_NUMERIC, nullptr));
}

TEST(DecimalSeparator, SetAndRefresh) {
  SetDecimalSeparator(',');
  EXPECT_EQ(DecimalSeparator(), ',');
  const char* saved = std::getenv("LC_ALL");
  const std::string previous = saved ? saved : "";
  setenv("LC_ALL", "C", 1);
  RefreshDecimalSeparator();
  EXPECT_EQ(DecimalSeparator(), '.');
  if (saved)
    setenv("LC_ALL", previous.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

#endif

}  // namespace
}  // namespace number_text
