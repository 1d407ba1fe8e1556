// Scaling the stored description of a form to the screen's resolution.
//
// The description is made for 96 pixels per inch, where the window's font
// ("MS Sans Serif", Height -11) has a line height of 13 pixels. On a screen
// of R pixels per inch the window's font Height becomes -11 * R / 96; when
// the line height H of that font is not 13, every component's edges, every
// component's font size in points and the client size are multiplied by
// H / 13. The window's screen position stays. Every ratio gives the nearest
// integer, halves away from zero.
#pragma once

#include <functional>

#include "toolkit/window.h"

namespace main_window {

// number * numerator / denominator to the nearest integer, halves away from
// zero, without intermediate overflow. denominator must not be 0.
int MulDiv(int number, int numerator, int denominator);

// The line height of a font on this screen (the height of "0" drawn in it).
using LineHeightOf = std::function<int(const toolkit::Font&)>;

// The description as loaded on a screen of pixels_per_inch. A label has no
// size to scale: it takes the size of its text.
toolkit::WindowDescription ScaledToScreen(const toolkit::WindowDescription& stored,
                                          int pixels_per_inch, const LineHeightOf& line_height);

}  // namespace main_window
