#include "toolkit/rules.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

TEST(ApplicationTitle, NameCutAtTheFirstPointWithTheRestInLowerCase) {
  struct Row {
    const char* path;
    const char* title;
  };
  const Row rows[] = {
      {"/usr/bin/mmmil", "mmmil"},
      {"C:\\Tools\\MMMIL.EXE", "Mmmil"},
      {"/opt/x/mmMIL.tar.gz", "mmmil"},
      {"build/Conv.v2", "Conv"},
      {"mmmil", "mmmil"},
      {".hidden", ""},
      {"/dir.with.points/Tool", "Tool"},  // points in directories do not cut
      {"/usr/bin/ÉCLAIR", "Éclair"},      // non-ASCII bytes are kept as they are
  };
  for (const Row& row : rows) EXPECT_EQ(ApplicationTitle(row.path), row.title) << row.path;
}

TEST(ErrorBoxText, PointAddedAfterACharacterAboveThePoint) {
  struct Row {
    const char* message;
    const char* text;
  };
  const Row rows[] = {
      {"Access violation", "Access violation."},
      {"Done.", "Done."},
      {"Why?", "Why?."},   // "?" comes after "." in ASCII
      {"Stop!", "Stop!"},  // "!" comes before it
      {"A-", "A-"},
      {"(1)", "(1)"},
      {"1/", "1/."},
      {"", ""},
      {"hiba\xC3\xA9", "hiba\xC3\xA9."},  // a UTF-8 byte is above "."
  };
  for (const Row& row : rows) EXPECT_EQ(ErrorBoxText(row.message), row.text) << row.message;
}

}  // namespace
}  // namespace toolkit
