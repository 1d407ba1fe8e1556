// The value types of the window toolkit: colours, fonts, rectangles, key
// codes and modifier keys. Plain values, no behaviour; they name no type of
// any GUI library.
#pragma once

#include <cstdint>
#include <string_view>

namespace toolkit {

// An RGB colour, or a system colour that follows the user's colour scheme.
class Color {
 public:
  constexpr Color() : Color(false, 0, 0, 0) {}
  static constexpr Color Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return Color(false, red, green, blue);
  }
  // index: the system colour's index in the Windows numbering (COLOR_...).
  static constexpr Color System(std::uint8_t index) { return Color(true, index, 0, 0); }

  constexpr bool IsSystem() const { return system_; }
  constexpr std::uint8_t SystemIndex() const { return red_; }
  constexpr std::uint8_t Red() const { return red_; }
  constexpr std::uint8_t Green() const { return green_; }
  constexpr std::uint8_t Blue() const { return blue_; }
  constexpr bool operator==(const Color&) const = default;

 private:
  constexpr Color(bool system, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
      : system_(system), red_(red), green_(green), blue_(blue) {}

  bool system_;
  std::uint8_t red_, green_, blue_;
};

// The system colours, by their Windows index.
inline constexpr Color clWindow = Color::System(5);          // COLOR_WINDOW: field background
inline constexpr Color clWindowText = Color::System(8);      // COLOR_WINDOWTEXT
inline constexpr Color clHighlight = Color::System(13);      // COLOR_HIGHLIGHT: selection
inline constexpr Color clHighlightText = Color::System(14);  // COLOR_HIGHLIGHTTEXT
inline constexpr Color clBtnFace = Color::System(15);  // COLOR_BTNFACE: three-dimensional faces
inline constexpr Color clBtnText = Color::System(18);  // COLOR_BTNTEXT

inline constexpr Color clSilver = Color::Rgb(192, 192, 192);
inline constexpr Color clGreen = Color::Rgb(0, 128, 0);
inline constexpr Color clBlue = Color::Rgb(0, 0, 255);

// A font's character set, by its Windows number. Scoped, with names of its
// own: the Windows names (DEFAULT_CHARSET, ...) are macros of <windows.h>.
enum class Charset : std::uint8_t {
  Default = 1,       // DEFAULT_CHARSET: the default set
  EastEurope = 238,  // EASTEUROPE_CHARSET: Central European, code page 1250
};

// A font request. Height < 0 asks for a character height of -Height pixels,
// not counting the font's internal leading (the em size); Height > 0 asks for
// a cell height including it. Always normal weight, upright, not underlined
// or struck out. Where the named face is missing the backend takes a metric
// substitute (on Linux: Liberation Sans for "Arial" and "MS Sans Serif").
struct Font {
  const char* Name;
  int Height;
  Charset CharacterSet;
  Color FontColor;
  constexpr bool operator==(const Font& other) const {
    return std::string_view(Name) == other.Name && Height == other.Height &&
           CharacterSet == other.CharacterSet && FontColor == other.FontColor;
  }
};

// A rectangle in pixels: for a component relative to the top-left corner of
// the form's client area, for a form the outer corner on the screen.
struct Bounds {
  int Left;
  int Top;
  int Width;
  int Height;
  constexpr bool operator==(const Bounds&) const = default;
};

// The size of a text drawn in a font; the height is the font's line height.
struct TextExtent {
  int Width;
  int Height;
};

// Virtual-key codes given to Form::OnKeyDown, in the Windows numbering (the
// letters and digits are their ASCII capitals and digits); a key without a
// code of its own arrives as vkNoMapping.
enum VirtualKey : std::uint16_t {
  vkBack = 8,
  vkTab = 9,
  vkClear = 12,  // the keypad's 5 without Num Lock
  vkReturn = 13,
  vkShift = 16,
  vkControl = 17,
  vkMenu = 18,  // Alt
  vkPause = 19,
  vkCapital = 20,  // Caps Lock
  vkEscape = 27,
  vkSpace = 32,
  vkPrior = 33,  // Page Up
  vkNext = 34,   // Page Down
  vkEnd = 35,
  vkHome = 36,
  vkLeft = 37,
  vkUp = 38,
  vkRight = 39,
  vkDown = 40,
  vkSnapshot = 44,  // Print Screen
  vkInsert = 45,
  vkDelete = 46,
  vkHelp = 47,
  vkLWin = 91,
  vkApps = 93,  // the context-menu key
  vkNumpad0 = 96,
  vkMultiply = 106,  // the keypad's operator keys
  vkAdd = 107,
  vkSubtract = 109,
  vkDecimal = 110,  // the keypad's decimal key
  vkDivide = 111,
  vkF1 = 112,
  vkF4 = 115,
  vkNumLock = 144,
  vkScroll = 145,  // Scroll Lock
  // The punctuation keys of the main block, named for the US layout.
  vkOem1 = 186,     // ; and :
  vkOemPlus = 187,  // = and +
  vkOemComma = 188,
  vkOemMinus = 189,  // - and _
  vkOemPeriod = 190,
  vkOem2 = 191,  // / and ?
  vkOem3 = 192,  // ` and ~
  vkOem4 = 219,  // [ and {
  vkOem5 = 220,  // \ and |
  vkOem6 = 221,  // ] and }
  vkOem7 = 222,  // ' and "
  vkNoMapping = 255,
};

// Modifiers held with a key, as bits.
enum ShiftState : unsigned {
  kShiftNone = 0,
  kShiftShift = 1u << 0,
  kShiftAlt = 1u << 1,
  kShiftCtrl = 1u << 2,
};

}  // namespace toolkit
