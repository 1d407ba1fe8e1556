// The window toolkit of mmmil: the application object, the form, the entry
// field and the label, with the event rules that the program relies on.
//
// This header names no type of any GUI library. A backend implements it: the
// Qt 6 Widgets backend lives in src/toolkit/qt/, the Win32 one in
// src/toolkit/win32/, and CMake picks the backend for the platform. The rules
// that are the same on every backend live in src/toolkit/rules.cc; everything
// a backend must guarantee is stated here.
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

#include "toolkit/description.h"
#include "toolkit/values.h"
#include "user_locale/user_locale.h"

namespace toolkit {

class Application;
class Edit;
class Form;
// The backend's view of the components' inner state (src/toolkit/backend.h).
class Backend;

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
  Font LabelFont() const { return properties_.LabelFont; }

  // Makes this label the one that names edit: assistive technology (screen
  // readers) reads the caption as the field's name, and the field as
  // labelled by this label. Set once the field exists; the look stays.
  void SetFocusControl(Edit& edit);

 private:
  friend class Backend;
  friend class Form;
  struct Impl;
  // properties: with AutoSize, already fitted to the caption.
  Label(Form& owner, const LabelProperties& properties);
  // Supplied by the backend: tells the platform that this label names
  // focus_control_.
  void NameFocusControl();

  LabelProperties properties_;
  Edit* focus_control_ = nullptr;  // the field this label names, or null
  std::unique_ptr<Impl> impl_;
};

// A single-line entry field: left-aligned, scrolling sideways, a sunken
// border, no length limit, the platform's editing keys and context menu.
//
// Field text is a string of 8-bit characters; on Linux it is UTF-8. The field
// owns its text; the handlers below are called with it already in place.
class Edit {
 public:
  ~Edit();
  Edit(const Edit&) = delete;
  Edit& operator=(const Edit&) = delete;

  // The text exactly as the field holds it.
  std::string Text() const;
  // Equal to the current text byte for byte: nothing at all happens (no
  // event, no redraw, selection and undo untouched). Otherwise the text is
  // replaced as one edit of the field, which the field's Undo takes back
  // (Ctrl+Z or its context menu, then with OnChange as for any undo), so
  // that no text the user typed is lost for good; the caret goes to its
  // start (an unfocused field shows the beginning of a long text) and
  // OnChange runs once before this returns. Holds from the field's creation
  // on, before the window is shown.
  void SetText(std::string_view text);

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
  Font EditFont() const { return properties_.EditFont; }
  Color BackgroundColor() const { return properties_.BackgroundColor; }
  int TabOrder() const { return properties_.TabOrder; }
  bool Focused() const;
  // The selection in characters of the text.
  int SelStart() const;
  int SelLength() const;

 private:
  friend class Backend;
  friend class Form;
  struct Impl;
  Edit(Form& owner, const EditProperties& properties);
  // Supplied by the backend: selects the whole text, as entering does.
  void SelectAll();

  Form& owner_;
  EditProperties properties_;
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
  Edit* ActiveControl() const { return active_; }

  // Shows the window in its normal state at Left, Top and activates it.
  void Show();
  // Closes the window; closing the main form ends the application.
  void Close();

 protected:
  void SetProperties(const FormProperties& properties);
  Label& AddLabel(const LabelProperties& properties);
  Edit& AddEdit(const EditProperties& properties);

 private:
  friend class Backend;
  struct Impl;
  // Supplied by the backend: makes the window, hidden, from the description.
  void SetUpWindow(const FormProperties& properties);
  // Supplied by the backend: applies the tab order after a field was added.
  void ArrangeTabOrder();
  // Closes the handlers for good and destroys the window and the components
  // (the destructor).
  void DestroyComponents();
  // Supplied by the backend: destroys the window before the components go.
  void ReleaseWindow();

  Application& owner_;
  std::unique_ptr<Impl> impl_;
  std::vector<std::unique_ptr<Label>> labels_;  // in creation order
  std::vector<std::unique_ptr<Edit>> edits_;    // in creation order
  Edit* active_ = nullptr;
  bool key_preview_ = false;
  bool closing_ = false;  // being destroyed: no handler runs
};

// ---------------------------------------------------------------------------
// The screen, text measurement and the user's regional settings (available
// once the Application exists).

// The screen's resolution in the toolkit's pixels per inch.
int ScreenPixelsPerInch();
// The size of text drawn in font; the height is the font's line height.
TextExtent MeasureText(const Font& font, std::string_view text);

// UserDecimalSymbol (user_locale.h) gives the user's decimal symbol; the
// command line reads it by the same rule.
using user_locale::UserDecimalSymbol;

// ---------------------------------------------------------------------------
// The application object.

class Application {
 public:
  // Sets up the toolkit for this process. argv[0] may name the program; the
  // arguments after it go to the platform's toolkit (Qt reads its own options
  // there; Win32 reads none). One per process.
  Application(int argc, char** argv);
  // Destroys the forms without running a handler.
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Loads the main icon resource MAINICON as the icon of every window and of
  // the program's task-bar entry, and makes the end-of-session and SIGTERM
  // requests end the loop in order.
  void Initialize();

  // When the system says that the user's regional settings may have changed
  // (on Windows the settings-change message and the registered message
  // "TaskbarCreated"; with Qt a change of the default locale, the one such
  // notice that Qt passes on). UserDecimalSymbol gives the new symbol from
  // then on. Runs between events, never inside one.
  std::function<void()> OnRegionalSettingsChange;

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
  void Terminate();
  bool Terminated() const { return terminated_; }

  // The program file's name without its directory, cut at its first ".", every
  // character after the first in lower case. Labels the error boxes.
  const std::string& Title() const { return title_; }
  Form* MainForm() const { return main_form_; }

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
  bool HandlersClosed() const { return loop_ended_; }

 private:
  friend class Backend;
  struct Impl;
  void AdoptForm(std::unique_ptr<Form> form);
  // Closes the handlers for good and destroys the forms.
  void DestroyForms();
  // Supplied by the backend: shows the main form as the launcher asks.
  void ShowMainFormAtStart();
  // Supplied by the backend: delivers events until the loop takes the end
  // request.
  void RunLoop();
  // Supplied by the backend: queues the end request behind the events
  // already waiting.
  void PostEndRequest();
  // Supplied by the backend: shows the modal error box with text.
  void ShowErrorBox(const std::string& text);

  std::unique_ptr<Impl> impl_;
  std::string title_;
  bool terminated_ = false;  // the end has been requested
  bool running_ = false;     // inside the loop of Run
  bool loop_ended_ = false;  // the loop took the end request: no handler runs
  std::vector<std::unique_ptr<Form>> forms_;
  Form* main_form_ = nullptr;  // the first form created
};

}  // namespace toolkit
