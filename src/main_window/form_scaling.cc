/*
 * Adapts a form description to the screen in two stages. The window font follows the resolution;
 * its measured line height against the design one then gives the ratio for positions, field edges,
 * component fonts and client size. Either stage returns early when its value already matches the
 * design.
 */
#include "main_window/form_scaling.h"

#include <cstdint>
#include <cstdlib>

namespace main_window {
namespace {

// Scales a label's position, a field's edges (not its width and height) and
// a component's font.
struct Scale {
  int pixels_per_inch;
  int line_height;
  int design_line_height;

  int operator()(int value) const { return MulDiv(value, line_height, design_line_height); }

  void Edges(int& left, int& top, int& width, int& height) const {
    // Both far edges are taken before left and top are overwritten. At 16/13, top 84 and height 75
    // give edges 103 and 196, so height 93, where scaling 75 alone would give 92.
    const int right = (*this)(left + width);
    const int bottom = (*this)(top + height);
    left = (*this)(left);
    top = (*this)(top);
    width = right - left;
    height = bottom - top;
  }

  void FontOf(toolkit::Font& font) const {
    // Rounds to whole points at each step: at 120 pixels per inch and 16/13, Height -64 becomes 38
    // points, then 47, then Height -78.
    const int points = MulDiv(std::abs(font.Height), 72, pixels_per_inch);
    font.Height = -MulDiv((*this)(points), pixels_per_inch, 72);
  }
};

}  // namespace

int MulDiv(int number, int numerator, int denominator) {
  const std::int64_t product = std::int64_t{number} * numerator;
  // Works on magnitudes so that halves round away from zero for either sign: 5 * 1 / 2 gives (10 +
  // 2) / 4 = 3, and -5 gives -3.
  const std::int64_t magnitude = (std::llabs(product) * 2 + std::llabs(denominator)) /
                                 (std::int64_t{std::llabs(denominator)} * 2);
  return static_cast<int>((product < 0) != (denominator < 0) ? -magnitude : magnitude);
}

toolkit::WindowDescription ScaledToScreen(const toolkit::WindowDescription& stored,
                                          int pixels_per_inch, const LineHeightOf& line_height) {
  toolkit::WindowDescription scaled = stored;
  if (pixels_per_inch == scaled.PixelsPerInch) return scaled;

  scaled.WindowFont.Height =
      MulDiv(scaled.WindowFont.Height, pixels_per_inch, scaled.PixelsPerInch);
  const int height = line_height(scaled.WindowFont);
  if (height == scaled.TextHeight) return scaled;

  const Scale scale{pixels_per_inch, height, scaled.TextHeight};
  for (toolkit::LabelDescription& label : scaled.Labels) {
    label.Left = scale(label.Left);
    label.Top = scale(label.Top);
    scale.FontOf(label.LabelFont);
  }
  for (toolkit::FieldDescription& field : scaled.Fields) {
    toolkit::Bounds& bounds = field.BoundsRect;
    scale.Edges(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    scale.FontOf(field.EditFont);
  }
  scaled.ClientWidth = scale(scaled.ClientWidth);
  scaled.ClientHeight = scale(scaled.ClientHeight);
  // PixelsPerInch and TextHeight still hold the design values, so a result passed in again would
  // be scaled twice.
  return scaled;
}

}  // namespace main_window
