#include "main_window/form_scaling.h"

#include <gtest/gtest.h>

#include <vector>

#include "main_window/Unit1.h"

namespace main_window {
namespace {

TEST(MulDiv, RoundsHalvesAwayFromZero) {
  struct Row {
    int number, numerator, denominator, expected;
  };
  // Halves occur with both signs because adding a half and rounding down would turn -16.5 into
  // -16. The last row's product, 4 * 10^18, needs 64-bit arithmetic although its result fits an
  // int.
  const Row rows[] = {
      {-11, 120, 96, -14},  // -13.75
      {-11, 144, 96, -17},  // -16.5: the half goes away from zero
      {11, 144, 96, 17},    // 16.5
      {5, 1, 2, 3},         // 2.5
      {-5, 1, 2, -3},
      {5, -1, 2, -3},
      {7, 16, 13, 9},      // 8.615
      {362, 16, 13, 446},  // 445.54
      {163, 16, 13, 201},  // 200.6
      {0, 5, 7, 0},
      // The product of two such values must not overflow.
      {2000000000, 2000000000, 2000000000, 2000000000},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(MulDiv(row.number, row.numerator, row.denominator), row.expected)
        << row.number << " * " << row.numerator << " / " << row.denominator;
  }
}

// Records the fonts it was asked to measure and answers a fixed line height.
struct FixedLineHeight {
  int height;
  // Not owned: the vector belongs to the test, must outlive this object, and can be filled from
  // the const call operator.
  std::vector<int>* asked;
  int operator()(const toolkit::Font& font) const {
    asked->push_back(font.Height);
    return height;
  }
};

TEST(ScaledToScreen, At96PixelsPerInchNothingChangesAndNothingIsMeasured) {
  std::vector<int> asked;
  const toolkit::WindowDescription scaled =
      ScaledToScreen(kStoredDescription, 96, FixedLineHeight{20, &asked});
  // A line height of 20 would enlarge the form if it were used, so the unchanged sizes below also
  // show that it was not.
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(scaled.ClientWidth, 362);
  EXPECT_EQ(scaled.Fields[kEdit_mm].BoundsRect, (toolkit::Bounds{8, 8, 285, 75}));
  EXPECT_EQ(scaled.Fields[kEdit_mm].EditFont, kStoredDescription.Fields[kEdit_mm].EditFont);
}

TEST(ScaledToScreen, SameLineHeightScalesOnlyTheWindowFont) {
  std::vector<int> asked;
  const toolkit::WindowDescription scaled =
      ScaledToScreen(kStoredDescription, 120, FixedLineHeight{13, &asked});
  // One measurement, made with the window font already scaled for 120 pixels per inch: -11 * 120 /
  // 96 is -13.75, hence -14.
  EXPECT_EQ(asked, std::vector<int>{-14});
  EXPECT_EQ(scaled.WindowFont.Height, -14);
  EXPECT_EQ(scaled.ClientWidth, 362);
  EXPECT_EQ(scaled.Fields[kEdit_mil].BoundsRect, kStoredDescription.Fields[kEdit_mil].BoundsRect);
  // Density alone leaves the label's font as stored; with the line height still 13 there is no
  // ratio to apply.
  EXPECT_EQ(scaled.Labels[0].LabelFont.Height, -32);
}

// Fonts pass through whole points, and that shows in the result: -64 * 16 / 13 taken directly is
// -78.77, which would round to -79 instead of the -78 expected here.
TEST(ScaledToScreen, At120PixelsPerInchEverythingFollowsTheLineHeight) {
  std::vector<int> asked;
  const toolkit::WindowDescription scaled =
      ScaledToScreen(kStoredDescription, 120, FixedLineHeight{16, &asked});
  // Edges scale, sizes follow from them: 8 -> 10, 8 + 285 -> 361, 84 -> 103.
  EXPECT_EQ(scaled.Fields[kEdit_mm].BoundsRect, (toolkit::Bounds{10, 10, 351, 92}));
  EXPECT_EQ(scaled.Fields[kEdit_mil].BoundsRect, (toolkit::Bounds{10, 103, 351, 93}));
  EXPECT_EQ(scaled.Labels[0].Left, 369);
  EXPECT_EQ(scaled.Labels[0].Top, 34);
  // -64 at 120 ppi is 38 pt, times 16/13 is 47 pt, which is -78 pixels.
  EXPECT_EQ(scaled.Fields[kEdit_mm].EditFont.Height, -78);
  // -32: 19 pt, 23 pt, -38 pixels.
  EXPECT_EQ(scaled.Labels[1].LabelFont.Height, -38);
  // 362 * 16 / 13 is 445.54 and 163 * 16 / 13 is 200.6; the client area scales as plain sizes,
  // with no edges to subtract.
  EXPECT_EQ(scaled.ClientWidth, 446);
  EXPECT_EQ(scaled.ClientHeight, 201);
  // The screen position stays.
  EXPECT_EQ(scaled.Left, 300);
  EXPECT_EQ(scaled.Top, 322);
}

}  // namespace
}  // namespace main_window
