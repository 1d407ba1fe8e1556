#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "number_text/number_text.h"

namespace number_text {
namespace {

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
  if (saved) setenv("LC_ALL", previous.c_str(), 1); else unsetenv("LC_ALL");
}

}  // namespace
}  // namespace number_text
