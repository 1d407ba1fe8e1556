#include "toolkit/rules.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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
  void PostEndRequest() override {}
  void ShowErrorBox(const std::string& /*text*/) override {}
  void KeyDown(std::uint16_t& /*key*/) override {}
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
      {"an error text, alone", 0, 1, "196.85", "mm hiba!", "mm hiba!"},
      {"the other field's error text, alone", 1, 0, "5.00", "mil hiba!", "mil hiba!"},
      {"a number in the general form", 0, 1, "196.85", "3.93700787401575E18",
       "3.93700787401575E18 mil"},
      {"a number below 1", 1, 0, "5.00", ".03", ".03 mm"},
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
  ASSERT_TRUE(silent.StartLoop());
  silent.EndLoop();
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

TEST(SmallestFieldFontSize, AThirdOfTheStoredSizeToTheNearestPixelAndAtLeastOne) {
  struct Row {
    int stored;
    int smallest;
  };
  const Row rows[] = {
      {64, 21},  // 21.33: the millimetre and mil fields at 96 pixels per inch
      {80, 27},  // 26.67: the same at 120 pixels per inch
      {63, 21}, {65, 22}, {3, 1}, {2, 1}, {1, 1},
  };
  for (const Row& row : rows)
    EXPECT_EQ(SmallestFieldFontSize(row.stored), row.smallest) << row.stored;
}

// A text of some characters whose width grows in steps with the size, as
// hinted glyphs do: each character is a whole number of pixels wide.
struct SteppedText {
  int characters;
  int per_mille;  // a character's advance per pixel of size, in thousandths
  int operator()(int size) const { return characters * ((size * per_mille + 500) / 1000); }
};

TEST(FitFieldFont, TheStoredSizeForATextThatFitsAndTheLargestFittingSizeBelowIt) {
  struct Row {
    const char* name;
    SteppedText text;
    int stored, inner_width;
    FieldFontSize want;
  };
  // Arial's digits are 0.556 em wide; the field is 279 pixels wide inside.
  const Row rows[] = {
      {"6 digits fit at the stored size", {6, 556}, 64, 279, {64, false}},
      {"7 digits: 7 * 36 = 252", {7, 556}, 64, 279, {64, false}},
      {"8 digits: 8 * 36 = 288 does not fit, 8 * 34 = 272 does", {8, 556}, 64, 279, {62, false}},
      {"12 digits: 12 * 23 = 276 at 42, 12 * 24 at 43", {12, 556}, 64, 279, {42, false}},
      {"25 digits: 25 * 11 = 275 at 20 is below the smallest size", {25, 556}, 64, 279, {21, true}},
      {"24 digits: 24 * 12 = 288 at 21 does not fit either", {24, 556}, 64, 279, {21, true}},
      {"23 digits: 23 * 12 = 276 at 22, 23 * 13 at 23", {23, 556}, 64, 279, {22, false}},
      {"13 em-wide characters: 13 * 21 = 273, 13 * 22 = 286", {13, 1000}, 64, 279, {21, false}},
      {"one pixel for the caret: 279 wide does not fit", {9, 1000}, 31, 279, {30, false}},
      {"an empty text fits", {0, 556}, 64, 279, {64, false}},
      {"a field with no room", {1, 556}, 64, 0, {21, true}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FitFieldFont(row.stored, row.inner_width, row.text), row.want) << row.name;
  }
}

// Against a scan of every size from the stored one down, for many texts,
// fields and stored sizes.
TEST(FitFieldFont, AgreesWithAScanOfEverySize) {
  for (int stored = 1; stored <= 90; ++stored) {
    for (const int per_mille : {278, 556, 1000}) {
      for (int characters = 1; characters <= 40; characters += 3) {
        for (const int inner_width : {50, 279, 400}) {
          const SteppedText text{characters, per_mille};
          FieldFontSize want{SmallestFieldFontSize(stored), true};
          for (int size = stored; size >= SmallestFieldFontSize(stored); --size) {
            if (text(size) < inner_width) {
              want = {size, false};
              break;
            }
          }
          ASSERT_EQ(FitFieldFont(stored, inner_width, text), want)
              << "stored " << stored << ", " << characters << " characters of " << per_mille
              << ", field " << inner_width;
        }
      }
    }
  }
}

// One field's fit through a run of texts: what changed from the text before,
// and the tooltip, which only a cut text has.
TEST(FieldFit, ReportsEachChangeOfSizeOrCutAndATooltipOnlyWhileCut) {
  struct Step {
    const char* name;
    int characters;
    FieldFit::Change want;
    int size;
    bool cut;
  };
  const Step steps[] = {
      {"fits at the stored size", 6, {false, false}, 64, false},
      {"smaller", 8, {true, false}, 62, false},
      {"the same text again", 8, {false, false}, 62, false},
      {"cut at the smallest size", 25, {true, true}, 21, true},
      {"still cut", 30, {false, false}, 21, true},
      {"fits again at the stored size", 1, {true, true}, 64, false},
  };
  FieldFit fit(64);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const FieldFit::Change change = fit.Refit(279, SteppedText{step.characters, 556});
    EXPECT_EQ(change.resized, step.want.resized);
    EXPECT_EQ(change.cut_changed, step.want.cut_changed);
    EXPECT_EQ(fit.Size(), step.size);
    EXPECT_EQ(fit.Cut(), step.cut);
    const std::string text(static_cast<std::size_t>(step.characters), '7');
    EXPECT_EQ(fit.ToolTip(text), step.cut ? ToolTipText(text) : std::string());
  }
}

// A font that keeps its size (no em height stored) is only ever cut.
TEST(FieldFit, AFontWithoutAnEmHeightKeepsItsSize) {
  FieldFit fit(0);
  std::vector<int> sizes_measured;
  const auto width_at = [&](int size) {
    sizes_measured.push_back(size);
    return 300;
  };
  EXPECT_TRUE(fit.Refit(279, width_at).cut_changed);
  EXPECT_FALSE(fit.Refit(400, width_at).resized);
  EXPECT_FALSE(fit.Cut());
  EXPECT_EQ(sizes_measured, (std::vector<int>{0, 0}));
}

TEST(ToolTipText, TheWholeTextUpToItsLimitThenTheCutTextAndTheLength) {
  const std::string ellipsis = "\xE2\x80\xA6";
  const auto repeat = [](std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
  };
  struct Row {
    const char* name;
    std::string text;
    std::string tip;
  };
  const Row rows[] = {
      {"empty", "", ""},
      {"a number", "393700787.40", "393700787.40"},
      {"300 characters are shown whole", repeat("7", 300), repeat("7", 300)},
      {"301 characters are cut", repeat("7", 301),
       repeat("7", 300) + ellipsis + " (301 characters)"},
      {"a pasted page", repeat("7", 100000), repeat("7", 300) + ellipsis + " (100000 characters)"},
      // Characters, not bytes: 300 two-byte characters are 600 bytes.
      {"300 two-byte characters", repeat("\xC3\xA9", 300), repeat("\xC3\xA9", 300)},
      {"301 three-byte characters", repeat("\xE2\x82\xAC", 301),
       repeat("\xE2\x82\xAC", 300) + ellipsis + " (301 characters)"},
      // The cut comes after the 300th character, not inside the next one.
      {"a four-byte character across the limit", repeat("1", 299) + repeat("\xF0\x9D\x9F\x98", 2),
       repeat("1", 299) + "\xF0\x9D\x9F\x98" + ellipsis + " (301 characters)"},
      {"a two-byte character at the limit", repeat("1", 300) + "\xC3\xA9",
       repeat("1", 300) + ellipsis + " (301 characters)"},
  };
  for (const Row& row : rows) EXPECT_EQ(ToolTipText(row.text), row.tip) << row.name;
}

TEST(WrappedToWidth, BreaksAfterTheLastBlankThatFitsElseBetweenCharacters) {
  // Ten pixels a character, counted in code points as a font would draw them.
  const auto width_of = [](std::string_view line) {
    int characters = 0;
    for (const char byte : line) characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return 10 * characters;
  };
  struct Row {
    const char* text;
    int width;
    const char* wrapped;
  };
  const Row rows[] = {
      {"", 50, ""},
      {"12345", 50, "12345"},
      {"1234567", 30, "123\n456\n7"},
      {"12 3456 78", 50, "12 \n3456 \n78"},
      // A blank at the start of a line makes no empty line.
      {" 2345", 30, " 23\n45"},
      // At least one character a line, where not even one fits.
      {"123", 5, "1\n2\n3"},
      // Never inside a character's UTF-8 sequence.
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 20, "\xC3\xA9\xC3\xA9\n\xC3\xA9"},
      {"1\xF0\x9D\x9F\x98"
       "2",
       20, "1\xF0\x9D\x9F\x98\n2"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(WrappedToWidth(row.text, row.width, width_of), row.wrapped)
        << row.text << " in " << row.width;
  }
}

}  // namespace
}  // namespace toolkit
