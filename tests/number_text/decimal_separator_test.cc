#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "extended_matchers.h"
#include "number_text/number_text.h"

// With LOCPATH set, glibc's newlocale builds a list of directories from it
// (argz_add_sep) and never frees it. The tests below point LOCPATH at their own
// locales, so LeakSanitizer, when built in, is told to overlook that list.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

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
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Runs UserDecimalSeparator() with LC_ALL set to locale_name.
char SeparatorUnder(const char* locale_name) {
  ScopedEnvironment environment;
  environment.Set("LC_ALL", locale_name);
  return UserDecimalSeparator();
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
  ScopedEnvironment environment;
  environment.Set("LC_ALL", "C");
  RefreshDecimalSeparator();
  EXPECT_EQ(DecimalSeparator(), '.');
}

// Real locales, compiled with localedef into a directory of this test's own
// that LOCPATH points to, so the test needs no locale installed system-wide
// (only the locale sources of Debian's "locales" package):
//   de_DE.UTF-8        radix ","
//   de_DE.ISO-8859-1   radix "," in a single-byte character set
//   ps_AF.UTF-8        radix U+066B ARABIC DECIMAL SEPARATOR, two bytes in UTF-8
class UserLocale : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "mmmil-locales-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      setup_error_ = new std::string("cannot create a directory from " + pattern);
      return;
    }
    directory_ = new std::filesystem::path(pattern);
    const char* const locales[][2] = {
        {"de_DE", "UTF-8"}, {"de_DE", "ISO-8859-1"}, {"ps_AF", "UTF-8"}};
    for (const auto& [source, charmap] : locales) {
      const std::filesystem::path target = *directory_ / (std::string(source) + "." + charmap);
      const std::string command = std::string("localedef -i ") + source + " -f " + charmap + " '" +
                                  target.string() + "' >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0 || !std::filesystem::exists(target / "LC_NUMERIC")) {
        setup_error_ = new std::string(
            "'" + command + "' failed; scripts/packages.sh installs the locales package");
        return;
      }
    }
  }

  static void TearDownTestSuite() {
    if (directory_) {
      std::error_code ignored;
      std::filesystem::remove_all(*directory_, ignored);
    }
    delete directory_;
    delete setup_error_;
    directory_ = nullptr;
    setup_error_ = nullptr;
  }

  void SetUp() override {
    ASSERT_EQ(setup_error_, nullptr) << *setup_error_;
    environment_.Set("LOCPATH", directory_->c_str());
  }

  void TearDown() override { SetDecimalSeparator('.'); }

  static std::filesystem::path* directory_;
  static std::string* setup_error_;
  ScopedEnvironment environment_;
};

std::filesystem::path* UserLocale::directory_ = nullptr;
std::string* UserLocale::setup_error_ = nullptr;

TEST_F(UserLocale, SeparatorFollowsTheNumericLocaleAsTheCLibraryResolvesIt) {
  struct Row {
    const char* reason;
    const char* lc_all;  // nullptr: unset
    const char* lc_numeric;
    const char* lang;
    char separator;
  };
  const Row rows[] = {
      {"comma locale", "de_DE.UTF-8", nullptr, nullptr, ','},
      {"comma in a single-byte character set", "de_DE.ISO-8859-1", nullptr, nullptr, ','},
      {"two-byte radix falls back to the point", "ps_AF.UTF-8", nullptr, nullptr, '.'},
      {"LC_NUMERIC over LANG", nullptr, "de_DE.UTF-8", "C", ','},
      {"LANG alone", nullptr, nullptr, "de_DE.UTF-8", ','},
      {"LC_ALL over LC_NUMERIC", "C", "de_DE.UTF-8", nullptr, '.'},
      {"LC_NUMERIC C over a comma LANG", nullptr, "C", "de_DE.UTF-8", '.'},
      {"two-byte radix in LC_NUMERIC, comma LANG", nullptr, "ps_AF.UTF-8", "de_DE.UTF-8", '.'},
      {"a locale that does not exist", "xx_XX.UTF-8", nullptr, nullptr, '.'},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    ScopedEnvironment environment;
    environment.Set("LC_ALL", row.lc_all);
    environment.Set("LC_NUMERIC", row.lc_numeric);
    environment.Set("LANG", row.lang);
    EXPECT_EQ(UserDecimalSeparator(), row.separator);
    SetDecimalSeparator(row.separator == '.' ? ',' : '.');
    RefreshDecimalSeparator();
    EXPECT_EQ(DecimalSeparator(), row.separator);
  }
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

// The process's own locale (which a toolkit may set) changes neither the
// user's separator as read from the environment nor reading and rendering.
TEST_F(UserLocale, ProcessLocaleIsNeitherReadNorChanged) {
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  ScopedEnvironment environment;
  environment.Set("LC_ALL", "C");
  const char separator = UserDecimalSeparator();
  Number value{};
  const ReadError error = TryReadNumber("2.54", '.', &value);
  const std::string text = RenderNumber(FromLongDouble(-12.5L), '.');
  const std::string process_numeric = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_ALL, "C");

  EXPECT_EQ(separator, '.');
  EXPECT_EQ(error, ReadError::kNone);
  EXPECT_TRUE(SameBits(value, Extended{0x4000, 0xA28F5C28F5C28F5C}));
  EXPECT_EQ(text, "-12.50");
  EXPECT_EQ(process_numeric, "de_DE.UTF-8");
}

#endif

}  // namespace
}  // namespace number_text
