#include "toolkit/rules.h"

#include <gtest/gtest.h>

#include <string>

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

// A window without a platform: its loop runs no events, and it records
// nothing; what it announces depends only on where the focus is.
class Silent final : public LoopRules, public WindowEvents {
 public:
  Silent() : LoopRules("mmmil") {}
  void ShowWindowAtStart() override {}
  void Loop() override {}
  void PostEndRequest() override {}
  void ShowErrorBox(const std::string& /*text*/) override {}
  void KeyDown(std::uint16_t& /*key*/, ShiftState /*shift*/) override {}
  void KeyPress(int /*field*/, char& /*key*/) override {}
  void Changed(int /*field*/) override {}
  void Entered(int /*field*/) override {}
  void RegionalSettingsChanged() override {}
};

class TwoFields final : public WindowRules {
 public:
  explicit TwoFields(Silent& silent) : WindowRules(silent, silent) {}
  void SelectAll(int /*field*/) override {}
};

TEST(Announcement, NewTextOfTheFieldWithoutTheFocusOnce) {
  struct Row {
    const char* what;
    int focused;  // -1: the window has not been activated yet
    int field;
    const char* before;
    const char* after;
    const char* said;
  };
  const Row rows[] = {
      {"a new result in the other field", 0, 1, "100.00", "196.85", "196.85 mil"},
      {"the other way round", 1, 0, "2.54", "5.00", "5.00 mm"},
      {"an error text", 0, 1, "196.85", "mm hiba!", "mm hiba! mil"},
      {"an emptied field", 0, 1, "196.85", "", "mil"},
      {"a result that stays the same", 0, 1, "196.85", "196.85", ""},
      {"the field with the focus", 0, 0, "2.54", "5", ""},
      {"the program's start", -1, 1, "", "100.00", ""},
      {"the program's start, first field", -1, 0, "", "2.54", ""},
  };
  for (const Row& row : rows) {
    Silent silent;
    TwoFields window(silent);
    if (row.focused >= 0) window.Focused(row.focused, false);
    const char* caption = row.field == 0 ? "mm" : "mil";
    EXPECT_EQ(window.Announcement(row.field, row.before, row.after, caption), row.said) << row.what;
  }
}

TEST(Announcement, NothingOnceTheLoopHasEnded) {
  Silent silent;
  TwoFields window(silent);
  window.Focused(0, false);
  ASSERT_EQ(window.Announcement(1, "100.00", "196.85", "mil"), "196.85 mil");
  silent.Run();
  EXPECT_EQ(window.Announcement(1, "100.00", "196.85", "mil"), "");
}

// The frames of the window at its stored place, 300,322, on screens of
// several sizes, and frames at other places and of other sizes.
TEST(MovedInside, TheLeastMoveThatBringsTheFrameWhollyInside) {
  struct Row {
    const char* name;
    ScreenRect frame;
    ScreenRect work_area;
    int left, top;  // where the frame goes
  };
  const Row rows[] = {
      {"fits on 1280x1024", {300, 322, 368, 192}, {0, 0, 1280, 1024}, 300, 322},
      {"out at the right and the bottom of 640x480",
       {300, 322, 368, 192},
       {0, 0, 640, 480},
       272,
       288},
      {"out at the bottom only", {100, 322, 368, 192}, {0, 0, 640, 480}, 100, 288},
      {"touching the right and bottom edges", {272, 288, 368, 192}, {0, 0, 640, 480}, 272, 288},
      {"one pixel out at the right", {273, 0, 368, 192}, {0, 0, 640, 480}, 272, 0},
      {"out at the left and the top", {-50, -10, 368, 192}, {0, 0, 640, 480}, 0, 0},
      {"a work area below a top panel", {300, 10, 368, 192}, {0, 30, 1280, 994}, 300, 30},
      {"a second screen to the right", {300, 322, 368, 192}, {1280, 0, 800, 600}, 1280, 322},
      {"a second screen above", {300, 322, 368, 192}, {0, -600, 800, 600}, 300, -192},
      {"wider than the work area", {300, 100, 368, 192}, {0, 0, 320, 480}, 0, 100},
      {"taller than the work area", {100, 322, 368, 192}, {0, 0, 640, 150}, 100, 0},
      {"larger than the work area", {300, 322, 368, 192}, {10, 20, 300, 100}, 10, 20},
      {"as large as the work area", {5, 7, 640, 480}, {0, 0, 640, 480}, 0, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(MovedInside(row.frame, row.work_area),
              (ScreenRect{row.left, row.top, row.frame.Width, row.frame.Height}))
        << row.name;
  }
}

}  // namespace
}  // namespace toolkit
