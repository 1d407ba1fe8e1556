// The window toolkit of mmmil: the application object, the form, the entry
// field and the label, with the event rules that the converter relies on.
//
// This header names no type of any GUI library. A backend implements it: the
// Qt 6 Widgets backend lives in src/toolkit/qt/, and CMake picks the backend
// for the platform. Everything a backend must guarantee is stated here.
//
// Threads: every object here lives on the one GUI thread and every event is
// delivered on it, one at a time. The only nested deliveries are OnChange
// inside Edit::SetText and OnEnter inside the focus move that a key, a click
// or the window's first activation started.
//
// Failures: a handler that lets an exception escape does not end the program.
// The toolkit catches it where it called the handler, shows the error box
// (Application::ShowException) and carries on with the next event.
#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "converter/converter.h"

namespace toolkit {

class Application;
class Edit;
class Form;

// ---------------------------------------------------------------------------
// Colours, fonts and positions of the stored description.

// An RGB colour, or a system colour that follows the user's colour scheme.
class Color {
 public:
  constexpr Color() : Color(false, 0, 0, 0) {}
  static constexpr Color Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return Color(false, red, green, blue);
  }
  // index: the system colour index (15: faces of three-dimensional elements,
  // 8: window text).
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

inline constexpr Color clBtnFace = Color::System(15);
inline constexpr Color clWindowText = Color::System(8);
inline constexpr Color clSilver = Color::Rgb(192, 192, 192);
inline constexpr Color clGreen = Color::Rgb(0, 128, 0);
inline constexpr Color clBlue = Color::Rgb(0, 0, 255);

enum Charset : std::uint8_t {
  DEFAULT_CHARSET = 1,
  EASTEUROPE_CHARSET = 238,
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

// ---------------------------------------------------------------------------
// Keys.

// Virtual-key codes given to Form::OnKeyDown; a key without a code of its own
// arrives as vkNoMapping.
enum VirtualKey : std::uint16_t {
  vkBack = 8,
  vkTab = 9,
  vkReturn = 13,
  vkShift = 16,
  vkControl = 17,
  vkMenu = 18,  // Alt
  vkEscape = 27,
  vkSpace = 32,
  vkEnd = 35,
  vkHome = 36,
  vkLeft = 37,
  vkUp = 38,
  vkRight = 39,
  vkDown = 40,
  vkInsert = 45,
  vkDelete = 46,
  vkNumpad0 = 96,
  vkDecimal = 110,  // the keypad's decimal key
  vkF1 = 112,
  vkF4 = 115,
  vkOemComma = 188,
  vkOemPeriod = 190,
  vkNoMapping = 255,
};

// Modifiers held with a key, as bits.
using ShiftState = converter::ShiftState;
using converter::kShiftAlt;
using converter::kShiftCtrl;
using converter::kShiftNone;
using converter::kShiftShift;

// ---------------------------------------------------------------------------
// The stored description of a form and its components.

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

// ---------------------------------------------------------------------------
// Components.

// A single-line text; never takes the focus.
class Label {
 public:
  ~Label();
  Label(const Label&) = delete;
  Label& operator=(const Label&) = delete;

  std::string Caption() const;
  Bounds BoundsRect() const;
  Font LabelFont() const;

  // Makes this label the one that names edit: assistive technology (screen
  // readers) reads the caption as the field's name, and the field as
  // labelled by this label. Set once the field exists; the look stays.
  void SetFocusControl(Edit& edit);

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  friend class Form;
  Label(Form& owner, const LabelProperties& properties);
  std::unique_ptr<Impl> impl_;
};

// A single-line entry field: left-aligned, scrolling sideways, a sunken
// border, no length limit, the platform's editing keys and context menu.
//
// Field text is a string of 8-bit characters; on Linux it is UTF-8. The field
// owns its text; the handlers below are called with it already in place.
class Edit : public converter::Field {
 public:
  ~Edit() override;
  Edit(const Edit&) = delete;
  Edit& operator=(const Edit&) = delete;

  // The text exactly as the field holds it.
  std::string Text() const override;
  // Equal to the current text byte for byte: nothing at all happens (no
  // event, no redraw, selection and undo untouched). Otherwise the text is
  // replaced, the caret goes to its start (an unfocused field shows the
  // beginning of a long text) and OnChange runs once before this returns.
  // Holds from the field's creation on, before the window is shown.
  void SetText(std::string_view text) override;

  // After every change of the text: once for each user operation that alters
  // it (a character let through by OnKeyPress, Backspace, Delete, cut, paste
  // from the keyboard or the context menu, undo) and once for each SetText
  // that replaced it.
  std::function<void()> OnChange;
  // When the field becomes the form's focused field: at the window's first
  // activation (the first field in tab order), on Tab and Shift+Tab, on a
  // mouse click into it and when its context menu is opened while the other
  // field has the focus. The whole text is selected before OnEnter runs,
  // except after a left-button press, which puts the caret at the click. Not
  // when the window is merely activated again, restored, or a menu closes.
  std::function<void()> OnEnter;
  // For every character typed into the field, printable or control (8:
  // Backspace, 22: Ctrl+V, 13: Enter, 27: Escape), before the field acts on
  // it, the keypad's decimal key and characters composed by an input method
  // included. The key is one 8-bit character (on Linux: ISO-8859-1, and "?"
  // for a character beyond it). The handler may replace it: 0 makes the field
  // ignore it, any other value is acted on as if typed. Left unchanged, the
  // field acts on the character that was typed. Pasted text and text restored
  // by undo raise no OnKeyPress.
  std::function<void(char&)> OnKeyPress;

  Bounds BoundsRect() const;
  Font EditFont() const;
  Color BackgroundColor() const;
  int TabOrder() const;
  bool Focused() const;
  // The selection in characters of the text.
  int SelStart() const;
  int SelLength() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  friend class Form;
  Edit(Form& owner, const EditProperties& properties);
  std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------
// The form: one top-level window owning its components.
//
// A form class derives from Form, and its constructor loads the stored
// description: SetProperties, then the components in creation order (AddLabel,
// AddEdit), then the event bindings. No handler runs while that happens. The
// Application then runs OnCreate (Application::CreateForm).
class Form {
 public:
  explicit Form(Application& owner);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // After the description has been loaded, before the window is shown.
  std::function<void()> OnCreate;
  // With KeyPreview, for every key-down that reaches the focused field, Alt
  // held or not, before the field handles it: Escape and Enter included, Tab
  // and Shift+Tab without Ctrl and Alt never (they move the focus). Setting
  // key to 0 withholds the key-down from the field; the character the key
  // produces still goes to the field's OnKeyPress.
  std::function<void(std::uint16_t& key, ShiftState shift)> OnKeyDown;

  Application& Owner() const { return owner_; }
  std::string Caption() const;
  // The window's outer rectangle on the screen.
  Bounds BoundsRect() const;
  int ClientWidth() const;
  int ClientHeight() const;
  // The focused field of this form (kept while the window is inactive), or
  // null before the first activation.
  Edit* ActiveControl() const;

  // Shows the window in its normal state at Left, Top and activates it.
  void Show();
  // Closes the window; closing the main form ends the application.
  void Close();

  struct Impl;
  Impl& impl() { return *impl_; }

 protected:
  void SetProperties(const FormProperties& properties);
  Label& AddLabel(const LabelProperties& properties);
  Edit& AddEdit(const EditProperties& properties);

 private:
  friend class Label;
  friend class Edit;
  Application& owner_;
  std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------
// The screen and text measurement (available once the Application exists).

// The screen's resolution in the toolkit's pixels per inch.
int ScreenPixelsPerInch();
// The size of text drawn in font; the height is the font's line height.
struct TextExtent {
  int Width;
  int Height;
};
TextExtent MeasureText(const Font& font, std::string_view text);

// ---------------------------------------------------------------------------
// The application object.

class Application : public converter::Application {
 public:
  // Sets up the toolkit for this process. argv[0] may name the program; no
  // argument is read as an option, neither by the program nor by the toolkit.
  // Reads the decimal separator from the user's locale. One per process.
  Application(int argc, char** argv);
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Loads the main icon resource MAINICON as the icon of every window and of
  // the program's task-bar entry, and makes the end-of-session and SIGTERM
  // requests end the loop in order.
  void Initialize();

  // Creates a form owned by the application, runs its OnCreate (a failure
  // there is reported in the error box), and makes the first form created the
  // main form.
  template <std::derived_from<Form> F>
  F& CreateForm() {
    auto form = std::make_unique<F>(*this);
    F& created = *form;
    AdoptForm(std::move(form));
    return created;
  }

  // Destroys a form at once, without running any of its handlers.
  void FreeForm(Form& form);

  // Shows the main form and delivers events until the end is requested; then
  // destroys the forms without running a handler. Returns the exit code, 0.
  int Run();
  // Asks the loop to end. Returns at once: the calling handler runs to its
  // end, the loop ends when it takes the request, and no handler runs after
  // that.
  void Terminate() override;
  bool Terminated() const;

  // The program file's name without its directory, cut at its first ".", every
  // character after the first in lower case. Labels the error boxes.
  const std::string& Title() const;
  Form* MainForm() const;

  // Runs handler(args...) and reports a failure escaping it in the error box.
  template <class Handler, class... Args>
  void CallHandler(const Handler& handler, Args&&... args) noexcept {
    if (!handler || HandlersClosed()) return;
    try {
      handler(std::forward<Args>(args)...);
    } catch (...) {
      HandleException(std::current_exception());
    }
  }
  // The error box: error icon, an OK button, the title, and ErrorBoxText of
  // the failure's message. Modal; the loop goes on afterwards.
  void HandleException(std::exception_ptr failure) noexcept;
  void ShowException(std::string_view message);

  // Delivers the events that are waiting, then returns.
  void ProcessMessages();
  // True once the loop has taken the end request: no handler runs after
  // that (nor while a form is being destroyed).
  bool HandlersClosed() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  void AdoptForm(std::unique_ptr<Form> form);

  std::unique_ptr<Impl> impl_;
  std::vector<std::unique_ptr<Form>> forms_;
  Form* main_form_ = nullptr;  // the first form created
};

// ---------------------------------------------------------------------------
// Rules shared by every backend.

// The title of the application for a program file path: the name after the
// last directory separator, cut at its first ".", every character after the
// first in lower case ("/usr/bin/MMMIL.bin" gives "Mmmil").
std::string ApplicationTitle(std::string_view program_path);
// The error box's text for a failure's message: the message, with "." added
// when its last character's code is above that of ".".
std::string ErrorBoxText(std::string_view message);

}  // namespace toolkit
