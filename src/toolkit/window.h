// The window toolkit of mmmil: the application and its one main window, with
// two entry fields and two labels made from a stored description, which
// reports what happens in it to WindowEvents.
//
// This header names no type of any GUI library. A backend implements it: the
// Qt 6 Widgets backend lives in src/toolkit/qt/, the Win32 one in
// src/toolkit/win32/, the web page's in src/toolkit/web/, and CMake picks the
// backend for the platform. The rules that all follow (which event runs when,
// what ends the loop) live in src/toolkit/rules.h and rules.cc.
//
// Threads: everything here lives on the one GUI thread and every event is
// delivered on it, one at a time. The only nested deliveries are Changed
// inside Window::SetText and Entered inside the focus move that a key, a click
// or the window's first activation started.
//
// Failures: an event handler that lets an exception escape does not end the
// program. The toolkit catches it where it called the handler, shows the
// error box and carries on with the next event.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "user_locale/user_locale.h"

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

// The system colours that the window uses, by their Windows index.
inline constexpr Color clWindowText = Color::System(8);  // COLOR_WINDOWTEXT
inline constexpr Color clBtnFace = Color::System(15);    // COLOR_BTNFACE: the window's face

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

// A rectangle in pixels, relative to the top-left corner of the window's
// client area.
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

// A label: its caption in its font at Left, Top, over the window's face. It
// takes the size of its caption.
struct LabelDescription {
  int Left, Top;
  Font LabelFont;
  const char* Caption;
};

// A single-line entry field: left-aligned, scrolling sideways, a sunken
// border, no length limit, the platform's editing keys and context menu. It
// keeps its height whatever its font. A text wider than the field is drawn
// in a smaller size of EditFont, down to a third of it; a text too wide even
// then is cut, shown by an ellipsis, and the field's tooltip shows it.
struct FieldDescription {
  Bounds BoundsRect;
  Font EditFont;
  Color BackgroundColor;
};

// The window: a dialog frame that cannot be resized, with a close button and
// no minimise or maximise button, the program's icon (the main icon resource
// MAINICON) and the caption. Label i names field i for assistive technology
// (screen readers); field 0 comes first in the tab order.
struct WindowDescription {
  // The window's outer top-left corner on the screen; where part of the
  // frame would be outside the work area of its screen, the window moves
  // the least distance that brings it inside.
  int Left, Top;
  int ClientWidth, ClientHeight;
  const char* Caption;
  Color BackgroundColor;
  Font WindowFont;    // used by no component; the reference for scaling
  int PixelsPerInch;  // the resolution the description was made for
  int TextHeight;     // the line height of WindowFont at that resolution
  LabelDescription Labels[2];
  FieldDescription Fields[2];
};

// The virtual-key code of Escape, as the key-down reports it.
inline constexpr std::uint16_t kKeyEscape = 27;

// What the window reports. A field is named by its index in the description.
class WindowEvents {
 public:
  // For every key-down in a field, Alt held or not, before the field handles
  // it: Escape and Enter included, Tab and Shift+Tab without Ctrl and Alt
  // never (they move the focus). Escape is kKeyEscape; any other key has a
  // code of the backend's. Setting key to 0 withholds the key-down from the
  // field; the character the key produces still goes to KeyPress.
  virtual void KeyDown(std::uint16_t& key) = 0;
  // For every character typed into a field, printable or control (8:
  // Backspace, 22: Ctrl+V, 13: Enter, 27: Escape), before the field acts on
  // it, the keypad's decimal key and characters composed by an input method
  // included. The key is one 8-bit character (on Linux: ISO-8859-1, and "?"
  // for a character beyond it). The handler may replace it: 0 makes the field
  // ignore it, any other value is acted on as if typed. Pasted text and text
  // restored by undo raise no KeyPress.
  virtual void KeyPress(int field, char& key) = 0;
  // After every change of a field's text: once for each user operation that
  // alters it (a character let through by KeyPress, Backspace, Delete, cut,
  // paste from the keyboard or the context menu, undo) and once for each
  // Window::SetText that replaced it.
  virtual void Changed(int field) = 0;
  // When a field becomes the window's focused field: at the window's first
  // activation (field 0), on Tab and Shift+Tab, on a mouse click into it and
  // when its context menu is opened while the other field has the focus. The
  // whole text is selected before Entered runs, except after a left-button
  // press, which puts the caret at the click. Not when the window is merely
  // activated again, restored, or a menu closes.
  virtual void Entered(int field) = 0;
  // When the system says that the user's regional settings may have changed
  // (on Windows the settings-change message and the registered message
  // "TaskbarCreated"; with Qt a change of the default locale, the one such
  // notice that Qt passes on). UserDecimalSymbol gives the new symbol from
  // then on. Runs between events, never inside one.
  virtual void RegionalSettingsChanged() = 0;

 protected:
  ~WindowEvents() = default;
};

// The application: the platform, the loop and its end, the error box. One per
// process; it runs the one Window made for it.
class Application {
 public:
  // Sets up the toolkit for this process. argv[0] may name the program; the
  // arguments after it go to the platform's toolkit (Qt reads its own options
  // there; Win32 reads none).
  // Loads the main icon resource MAINICON as the icon of the window and of
  // the program's task-bar entry, and makes the end-of-session and SIGTERM
  // requests end the loop in order. desktop_entry names the program's
  // desktop entry without ".desktop" (on Linux the window's Wayland app id
  // and X11 class, by which desktops find its icon and entry); empty leaves
  // the platform's default.
  Application(int argc, char** argv, std::string_view desktop_entry = {});
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Shows the window and delivers events until the end is requested, which
  // closing the window, Alt+F4, log-off and Terminate do. No handler runs
  // after that. Returns the exit code, 0. An end requested before (by a
  // handler that ran while the window was made) ends it without showing the
  // window.
  int Run();
  // Asks the loop to end. Returns at once: the calling handler runs to its
  // end, the loop ends when it takes the request, and no handler runs after
  // that.
  void Terminate();

  // The backend's part.
  struct Impl;

 private:
  friend Impl& ImplOf(const Application& application) { return *application.impl_; }
  std::unique_ptr<Impl> impl_;
};

// The one main window.
class Window {
 public:
  // Makes the window from description (already scaled to the screen), hidden,
  // reporting to events from the first event on; nothing is reported while it
  // is made. Application::Run shows it.
  Window(Application& application, const WindowDescription& description, WindowEvents& events);
  // Destroys the window without reporting anything.
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The field's text exactly as the field holds it. Field text is a string
  // of 8-bit characters; on Linux it is UTF-8.
  std::string Text(int field) const;
  // Equal to the current text byte for byte: nothing at all happens (no
  // event, no redraw, selection and undo untouched). Otherwise the text is
  // replaced, and once the window has been shown as one edit of the field,
  // which the field's Undo takes back (Ctrl+Z or its context menu, then with
  // Changed as for any undo), so that no text the user typed is lost for
  // good; the caret goes to its start (an unfocused field shows the
  // beginning of a long text) and Changed runs once before this returns.
  // Holds from the window's creation on, before it is shown: a text set then
  // is the one the field opens with, the bottom of its undo history, below
  // which Undo never goes (it never empties the field again). While the
  // other field has the window's focus, screen readers are told the new text
  // and the caption of the field's label ("196.85 mil"), once per new text,
  // and the focus stays where it is.
  void SetText(int field, std::string_view text);

  // The backend's part.
  struct Impl;

 private:
  friend Impl& ImplOf(const Window& window) { return *window.impl_; }
  std::unique_ptr<Impl> impl_;
};

// The screen's resolution in the toolkit's pixels per inch (once the
// Application exists).
int ScreenPixelsPerInch();
// The size of text drawn in font; the height is the font's line height.
TextExtent MeasureText(const Font& font, std::string_view text);

// UserDecimalSymbol (user_locale.h) gives the user's decimal symbol; the
// command line reads it by the same rule.
using user_locale::UserDecimalSymbol;

}  // namespace toolkit
