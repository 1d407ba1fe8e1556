// UserDecimalSymbol: the user's decimal symbol as the platform reports it.
#include "user_locale/user_locale.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>
#endif

#ifndef _WIN32
// With LOCPATH set, glibc's newlocale builds a list of directories from it
// (argz_add_sep) and never frees it. The tests below point LOCPATH at the
// build's own locales, so LeakSanitizer, when built in, is told to overlook
// that list.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }
#endif

namespace user_locale {
namespace {

#ifdef _WIN32

// Windows: the symbol of the thread's locale. The user's own overrides (the
// regional settings) are checked by tests/wine/regional_settings_test.sh in a
// Wine prefix of its own; here the thread runs under locales that are not the
// user's, whose symbols are fixed.
TEST(UserDecimalSymbol, FollowsTheThreadLocale) {
  struct Row {
    const char* name;
    LCID locale;
    const char* symbol;
  };
  const Row rows[] = {
      {"German (Germany)", MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT), ","},
      {"French (France)", MAKELCID(MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), SORT_DEFAULT), ","},
      {"English (United Kingdom)",
       MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), SORT_DEFAULT), "."},
      {"Japanese", MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), SORT_DEFAULT), "."},
  };
  const LCID saved = GetThreadLocale();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(SetThreadLocale(row.locale));
    EXPECT_EQ(UserDecimalSymbol(), row.symbol);
  }
  SetThreadLocale(saved);
}

#else

// Sets or unsets environment variables for one scope and puts back what was
// there before.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

  // value nullptr unsets the variable.
  void Set(const std::string& name, const char* value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      setenv(name.c_str(), value, 1);
    } else {
      unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string> > > saved_;
};

// Real locales, compiled into the build tree by the CTest fixture
// user_locales (tests/compile_locales.sh), which LOCPATH points to.
class UserLocale : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(MMMIL_TEST_LOCALE_DIR) /
                                        "ps_AF.UTF-8" / "LC_NUMERIC"))
        << MMMIL_TEST_LOCALE_DIR << " is made by the CTest fixture user_locales";
    environment_.Set("LOCPATH", MMMIL_TEST_LOCALE_DIR);
  }

  ScopedEnvironment environment_;
};

TEST_F(UserLocale, SymbolOfTheNumericLocaleAsTheCLibraryResolvesIt) {
  struct Row {
    const char* reason;
    const char* lc_all;  // nullptr: unset
    const char* lc_numeric;
    const char* lang;
    const char* symbol;
  };
  const Row rows[] = {
      {"comma locale", "de_DE.UTF-8", nullptr, nullptr, ","},
      {"comma in a single-byte character set", "de_DE.ISO-8859-1", nullptr, nullptr, ","},
      {"two-byte radix", "ps_AF.UTF-8", nullptr, nullptr, "\xD9\xAB"},
      {"LC_NUMERIC over LANG", nullptr, "de_DE.UTF-8", "C", ","},
      {"LANG alone", nullptr, nullptr, "de_DE.UTF-8", ","},
      {"LC_ALL over LC_NUMERIC", "C", "de_DE.UTF-8", nullptr, "."},
      {"LC_NUMERIC C over a comma LANG", nullptr, "C", "de_DE.UTF-8", "."},
      {"two-byte radix in LC_NUMERIC, comma LANG", nullptr, "ps_AF.UTF-8", "de_DE.UTF-8",
       "\xD9\xAB"},
      {"a locale that does not exist gives nothing", "xx_XX.UTF-8", nullptr, nullptr, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    ScopedEnvironment environment;
    environment.Set("LC_ALL", row.lc_all);
    environment.Set("LC_NUMERIC", row.lc_numeric);
    environment.Set("LANG", row.lang);
    EXPECT_EQ(UserDecimalSymbol(), row.symbol);
  }
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

// The process's own locale (which Qt sets from the environment at start) is
// neither read nor changed.
TEST_F(UserLocale, ProcessLocaleIsNeitherReadNorChanged) {
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  ScopedEnvironment environment;
  environment.Set("LC_ALL", "C");
  const std::string symbol = UserDecimalSymbol();
  const std::string process_numeric = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_ALL, "C");

  EXPECT_EQ(symbol, ".");
  EXPECT_EQ(process_numeric, "de_DE.UTF-8");
}

#endif

}  // namespace
}  // namespace user_locale
