// The window toolkit of mmmil: the application and its one main window, with
// two entry fields and two labels made from a stored description, which
// reports what happens in it to WindowEvents.
//
// No type of a GUI library appears here. The backend of the platform
// implements it (src/toolkit/qt/, win32/ or web/, which CMake picks), on the
// rules that all backends share (rules.h).
//
// Everything lives on the one GUI thread, and events arrive one at a time.
// The only nested deliveries are Changed inside Window::SetText and Entered
// inside the focus move that a key, a click or the first activation started.
// An exception that escapes a handler does not end the program: the toolkit
// shows the error box and goes on with the next event.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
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

inline constexpr Color clWindowText = Color::System(8);  // COLOR_WINDOWTEXT
inline constexpr Color clBtnFace = Color::System(15);    // COLOR_BTNFACE: the window's face

// A font's character set, by its Windows number. Scoped, since the Windows
// names (DEFAULT_CHARSET, ...) are macros of <windows.h>.
enum class Charset : std::uint8_t {
  Default = 1,       // DEFAULT_CHARSET
  EastEurope = 238,  // EASTEUROPE_CHARSET: code page 1250
};

// A font request: Height < 0 asks for an em height of -Height pixels,
// Height > 0 for a cell height including the internal leading. Always
// normal weight, upright, plain. A missing face takes a metric substitute
// (on Linux Liberation Sans for "Arial" and "MS Sans Serif").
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

// Pixels, from the top-left corner of the window's client area.
struct Bounds {
  int Left;
  int Top;
  int Width;
  int Height;
  constexpr bool operator==(const Bounds&) const = default;
};

// A text's size in a font; the height is the font's line height.
struct TextExtent {
  int Width;
  int Height;
};

// A label: its caption in its font at Left, Top over the window's face, in
// the size of its caption.
struct LabelDescription {
  int Left, Top;
  Font LabelFont;
  const char* Caption;
};

// A single-line entry field: left-aligned, scrolling sideways, a sunken
// border, no length limit, the platform's editing keys and context menu, and
// its height whatever its font. A text wider than the field is drawn smaller,
// down to a third of EditFont's size; a text too wide even then is cut, an
// ellipsis shows the cut, and the tooltip shows the text.
struct FieldDescription {
  Bounds BoundsRect;
  Font EditFont;
  Color BackgroundColor;
};

// The window: a dialog frame that cannot be resized, a close button but no
// minimise or maximise button, the program's icon (resource MAINICON) and
// the caption. Label i names field i for screen readers; field 0 comes first
// in the tab order.
struct WindowDescription {
  // The frame's outer corner on the screen; a frame partly outside the work
  // area of its screen moves the least distance that brings it inside.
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

// Escape's virtual-key code, as KeyDown reports it.
inline constexpr std::uint16_t kKeyEscape = 27;

// What the window reports. A field is named by its index in the description.
class WindowEvents {
 public:
  // Every key-down in a field, before the field handles it, Alt held or not,
  // Escape and Enter included; never Tab or Shift+Tab without Ctrl and Alt
  // (they move the focus). Escape is kKeyEscape; other keys have a code of
  // the backend's. Setting key to 0 withholds the key-down from the field;
  // its character still goes to KeyPress.
  virtual void KeyDown(std::uint16_t& key) = 0;
  // Every character typed into a field, printable or control (8: Backspace,
  // 22: Ctrl+V, 13: Enter, 27: Escape), before the field acts on it, the
  // keypad's decimal key and input-method text included. One 8-bit character
  // (on Linux ISO-8859-1, "?" beyond it). The handler may replace it: 0 makes
  // the field ignore it, any other value is acted on as if typed. Pasted text
  // and undo raise no KeyPress.
  virtual void KeyPress(int field, char& key) = 0;
  // After every change of a field's text: once per user operation that alters
  // it (a character, Backspace, Delete, cut, paste, undo) and once per
  // Window::SetText that replaced it.
  virtual void Changed(int field) = 0;
  // When a field becomes the window's focused field: at the first activation
  // (field 0), on Tab and Shift+Tab, on a click into it, and when its context
  // menu opens while the other field has the focus. The whole text is
  // selected first, except after a left-button press, which puts the caret at
  // the click. Not when the window is merely activated again, restored, or a
  // menu closes.
  virtual void Entered(int field) = 0;
  // When the system says that the user's regional settings may have changed
  // (on Windows the settings-change message and "TaskbarCreated"; with Qt a
  // change of the default locale, the one such notice that Qt passes on);
  // UserDecimalSymbol (user_locale.h) gives the new symbol from then on.
  // Between events.
  virtual void RegionalSettingsChanged() = 0;

 protected:
  ~WindowEvents() = default;
};

// The application: the platform, the loop and its end, the error box. One per
// process; it runs the one Window made for it.
class Application {
 public:
  // Sets up the toolkit. argv[0] may name the program; the arguments after it
  // go to the platform's toolkit (Qt reads its options there, Win32 none).
  // Loads the icon resource MAINICON for the window and its task-bar entry,
  // and makes end of session and SIGTERM end the loop in order.
  // desktop_entry names the program's desktop entry without ".desktop" (on
  // Linux the Wayland app id and X11 class, by which desktops find its icon);
  // empty leaves the platform's default.
  Application(int argc, char** argv, std::string_view desktop_entry = {});
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Shows the window and delivers events until the end is requested (closing
  // the window, Alt+F4, log-off, Terminate); no handler runs after that.
  // Returns the exit code, 0. An end requested while the window was made
  // ends it without showing the window.
  int Run();
  // Asks the loop to end and returns at once: the calling handler runs to its
  // end, and no handler runs once the loop has taken the request.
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
  // Makes the window from description (already scaled to the screen),
  // hidden; it reports to events from its first event on, nothing while it
  // is made. Application::Run shows it.
  Window(Application& application, const WindowDescription& description, WindowEvents& events);
  // Destroys the window without reporting anything.
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The field's text as the field holds it: 8-bit characters, on Linux UTF-8.
  std::string Text(int field) const;
  // An equal text changes nothing at all (no event, no redraw, selection and
  // undo untouched). Otherwise the text is replaced, the caret goes to its
  // start (an unfocused field shows a long text's beginning) and Changed runs
  // once before this returns. Once the window has been shown the replacement
  // is one edit that the field's Undo takes back, so that no typed text is
  // lost for good; a text set before is the one the field opens with, below
  // which Undo never goes. While the other field has the focus, screen
  // readers hear the new text and the label's caption ("196.85 mil") once,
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
TextExtent MeasureText(const Font& font, std::string_view text);

}  // namespace toolkit
