// The toolkit's rules that are the same on every backend, each written once:
// the loop and its end, which handler an event runs and when none may, the
// undo floor, a field's fit, cut and tooltip, and plain functions of their
// arguments. Each backend's Application::Impl and Window::Impl derive from
// LoopRules and WindowRules and add the platform's part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "toolkit/window.h"

namespace toolkit {

// The application's title for a program path: the name after the last
// directory separator, cut at its first ".", in lower case after the first
// character ("/usr/bin/MMMIL.bin" gives "Mmmil"). Labels the error box.
std::string ApplicationTitle(std::string_view program_path);
// The error box's text: the message, with "." added when its last
// character's code is above that of ".".
std::string ErrorBoxText(std::string_view message);
// Whether a text text_width pixels wide fits inner_width pixels with the
// caret after it (one pixel), so that the field does not scroll it.
bool TextFits(int text_width, int inner_width);

// A rectangle on the screen, in pixels.
struct ScreenRect {
  int Left;
  int Top;
  int Width;
  int Height;
  constexpr bool operator==(const ScreenRect&) const = default;
};
// The frame moved the least distance that brings it wholly inside the work
// area. Where it is wider (taller) than the work area, its left (top) edge
// goes to the work area's, so that the caption and close button stay in
// reach.
ScreenRect MovedInside(const ScreenRect& frame, const ScreenRect& work_area);

// A field draws a text wider than itself in a smaller size of its font, as
// calculator displays do, so that the whole result stays in sight. Sizes are
// em heights in pixels; the stored size is the one scaled to the screen.
//
// The smallest size: a third of the stored size, rounded, at least 1. A text
// too wide even there is cut.
int SmallestFieldFontSize(int stored_size);
struct FieldFontSize {
  int size;  // the em height to draw the text in
  bool cut;  // the text does not fit even at the smallest size
  constexpr bool operator==(const FieldFontSize&) const = default;
};
// The stored size where the text fits a field inner_width pixels wide
// (TextFits), else the largest size down to the smallest at which it fits,
// else the smallest, cut. width_at(size) measures the text at a size; it
// may grow in steps with the size (hinting), never shrink.
FieldFontSize FitFieldFont(int stored_size, int inner_width,
                           const std::function<int(int size)>& width_at);

// How many characters a tooltip shows of a longer text.
inline constexpr std::size_t kToolTipCharacters = 300;
// A tooltip's text for a field's UTF-8 text: the whole text up to
// kToolTipCharacters code points; a longer one cut after that many, never
// inside a character, and followed by "\u2026 (N characters)", N being the
// whole length.
std::string ToolTipText(std::string_view text);
// A tooltip's UTF-8 text with line breaks, so that no line is wider than
// width pixels as width_of measures it: after the last blank that keeps the
// line narrow enough, else between two characters. A tooltip breaks lines
// only at blanks, and a long number has none.
std::string WrappedToWidth(std::string_view text, int width,
                           const std::function<int(std::string_view line)>& width_of);

// What a field shows of its text: the size it is drawn in, whether it is cut,
// and then its tooltip. Each backend keeps one per field and refits it after
// every change of the text, the font or the field's width.
class FieldFit {
 public:
  // stored_size: the font's em height; 0 or less for a font that keeps its
  // size.
  explicit FieldFit(int stored_size) : stored_(stored_size), shown_{stored_size, false} {}
  struct Change {
    bool resized;      // the text is drawn in another size now
    bool cut_changed;  // the text is cut now and was not, or the other way
  };
  // Fits the text to inner_width pixels (FitFieldFont); width_at(stored size)
  // measures it in the font as given.
  Change Refit(int inner_width, const std::function<int(int size)>& width_at);
  int Size() const { return shown_.size; }
  bool Cut() const { return shown_.cut; }
  // ToolTipText of the UTF-8 text while it is cut, else empty (no tooltip).
  std::string ToolTip(std::string_view text) const;

 private:
  int stored_;
  FieldFontSize shown_;
};

class WindowRules;

// The loop and its end request; the backend's Application::Impl.
class LoopRules {
 public:
  explicit LoopRules(std::string title) : title_(std::move(title)) {}
  virtual ~LoopRules() = default;

  // Application::Run is StartLoop, the backend's loop while it returned true,
  // then EndLoop. StartLoop shows the window, or returns false when the end
  // was requested while the window was made.
  bool StartLoop();
  // The loop has ended: no handler runs from now on. The exit code, 0.
  int EndLoop();
  void Terminate();
  // The backend's loop takes the end request: no handler runs from now on.
  // False outside StartLoop and EndLoop, where no loop takes it.
  bool TakeEndRequest();
  // True once the loop has taken the end request, or the session ends.
  bool HandlersClosed() const { return loop_ended_; }
  bool EndRequested() const { return terminated_; }
  // For the tests: an end request that no loop has taken is forgotten.
  void ForgetEndRequest() { terminated_ = false; }
  // The error box with the failure's message, unless the handlers are closed.
  void HandleException(std::exception_ptr failure) noexcept;
  const std::string& Title() const { return title_; }
  // The one window, while it exists.
  WindowRules* open_window = nullptr;

 protected:
  void CloseHandlers() { loop_ended_ = true; }
  // Shows the window as the launcher asks.
  virtual void ShowWindowAtStart() = 0;
  // Queues the end request behind the events already waiting.
  virtual void PostEndRequest() = 0;
  // The modal error box; the loop goes on afterwards.
  virtual void ShowErrorBox(const std::string& text) = 0;

 private:
  std::string title_;
  bool terminated_ = false;  // the end has been requested
  bool running_ = false;     // between StartLoop and EndLoop
  bool loop_ended_ = false;  // the loop took the end request: no handler runs
};

// Which handler each event of the window runs, and when none may; the
// backend's Window::Impl.
class WindowRules {
 public:
  WindowRules(LoopRules& loop, WindowEvents& events);
  virtual ~WindowRules();

  // Every event goes through here: the handler (&WindowEvents::Changed, ...)
  // runs with args while the window is open and the loop has not ended, and
  // a failure escaping it goes to the error box. KeyDown and KeyPress may
  // change the key they are given.
  template <class... Params, class... Args>
  void Deliver(void (WindowEvents::*handler)(Params...), Args&&... args) noexcept {
    if (!Open()) return;
    try {
      (events->*handler)(std::forward<Args>(args)...);
    } catch (...) {
      loop.HandleException(std::current_exception());
    }
  }
  // The field has taken the keyboard focus. A move of the window's focus to
  // it selects the whole text (unless a left-button press moved it) and
  // delivers Entered; the focus given back to the same field enters nothing.
  void Focused(int field, bool by_left_press) noexcept;
  // What a screen reader says when the program replaces the text of field,
  // before with after, while the user works in the other field; caption is
  // the text of the field's label. A number (a text ending in a digit) with
  // its unit after it, "196.85 mil"; any other text, an error text, alone
  // ("mil hiba!"), since a unit after it would read as part of it; the
  // caption alone for an empty text. Empty when the text is unchanged, when
  // field itself has the focus, before the first activation and once the
  // handlers are closed.
  std::string Announcement(int field, std::string_view before, std::string_view after,
                           std::string_view caption) const;
  // The window was closed: the application ends.
  void Closed() { loop.Terminate(); }

  // The undo floor: once the window has been shown, a text that SetText
  // replaces is one edit that the field's Undo takes back; before, it is the
  // text the field opens with, the bottom of its undo.
  bool Shown() const { return shown_; }
  // The field that has the window's focus, -1 before the first activation.
  int ActiveField() const { return active_; }
  // The field that activating the window focuses: the active one, at first 0.
  int FieldToFocus() const { return active_ < 0 ? 0 : active_; }

  LoopRules& loop;
  // Where the events go; the tests may put an observer in between.
  WindowEvents* events;

 protected:
  // The window is being destroyed: no handler runs from now on.
  void Close() {
    closing_ = true;
    active_ = -1;
  }
  // Selects the whole text of the field, as entering does.
  virtual void SelectAll(int field) = 0;
  void MarkShown() { shown_ = true; }

 private:
  bool Open() const { return !closing_ && !loop.HandlersClosed(); }

  int active_ = -1;
  bool closing_ = false;
  bool shown_ = false;
};

}  // namespace toolkit
