// The stored description of a form and its components: what a form class
// hands to Form::SetProperties, Form::AddLabel and Form::AddEdit while it is
// being created.
#pragma once

#include "toolkit/values.h"

namespace toolkit {

enum class BorderStyle { bsSizeable, bsDialog };

enum BorderIcon : unsigned {
  biSystemMenu = 1u << 0,
  biMinimize = 1u << 1,
  biMaximize = 1u << 2,
  biHelp = 1u << 3,
};

struct FormProperties {
  int Left, Top;  // the window's outer top-left corner on the screen
  int ClientWidth, ClientHeight;
  BorderStyle Border;
  unsigned BorderIcons;  // BorderIcon bits
  const char* Caption;
  Color BackgroundColor;
  Font WindowFont;    // used by no component; the reference for scaling
  bool KeyPreview;    // OnKeyDown sees the keys of the focused field first
  int PixelsPerInch;  // the resolution the description was made for
  int TextHeight;     // the line height of WindowFont at that resolution
};

struct LabelProperties {
  int Left, Top;
  int Width, Height;  // replaced by the caption's size when AutoSize
  Font LabelFont;
  const char* Caption;
  bool AutoSize;
};

struct EditProperties {
  Bounds BoundsRect;
  Font EditFont;
  Color BackgroundColor;
  int TabOrder;
  bool AutoSize;  // false: keeps its height whatever the font
};

}  // namespace toolkit
