// The rules of the toolkit that are the same on every backend: the loop and
// its end request, which event of the window runs when, and plain functions
// of their arguments. Each backend's Application::Impl and Window::Impl
// derive from LoopRules and WindowRules and supply the platform's part; they
// call the event rules where the platform delivers an event, so that which
// handler runs, and when none may, is decided here once.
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

// The title of the application for a program file path: the name after the
// last directory separator, cut at its first ".", every character after the
// first in lower case ("/usr/bin/MMMIL.bin" gives "Mmmil"). Labels the error
// box.
std::string ApplicationTitle(std::string_view program_path);
// The error box's text for a failure's message: the message, with "." added
// when its last character's code is above that of ".".
std::string ErrorBoxText(std::string_view message);
// Whether a field's text, text_width pixels wide in the field's font, fits
// the inner_width pixels between the field's inner margins, with the caret
// after its last character (one pixel), so that the field does not scroll it.
bool TextFits(int text_width, int inner_width);

// A rectangle on the screen, in pixels.
struct ScreenRect {
  int Left;
  int Top;
  int Width;
  int Height;
  constexpr bool operator==(const ScreenRect&) const = default;
};
// The window's frame moved the least distance that brings it wholly inside
// the work area, its size unchanged: a frame that is inside stays where it
// is. Where the frame is wider (taller) than the work area, its left (top)
// edge goes to the work area's, so that the caption and the close button
// stay in reach.
ScreenRect MovedInside(const ScreenRect& frame, const ScreenRect& work_area);

// A field draws a text that is wider than the field in a smaller size of its
// font, as calculator displays do, so that the whole text stays in sight.
// Sizes are em heights in pixels, the size stored for the field being the
// one after scaling to the screen.
//
// The smallest size the font shrinks to: a third of the stored size, to the
// nearest pixel, at least 1. A text too wide even there is cut.
int SmallestFieldFontSize(int stored_size);
struct FieldFontSize {
  int size;  // the em height to draw the text in
  bool cut;  // the text does not fit even at the smallest size
  constexpr bool operator==(const FieldFontSize&) const = default;
};
// The size for a text in a field inner_width pixels wide: the stored size
// when the text fits there (TextFits), else the largest size down to
// SmallestFieldFontSize at which it fits, else that smallest size, cut.
// width_at(size) measures the text in the field's font at size; the width
// may grow with the size in steps (hinting), but never shrinks as it grows.
FieldFontSize FitFieldFont(int stored_size, int inner_width,
                           const std::function<int(int size)>& width_at);

// How many characters a tooltip shows of a longer text.
inline constexpr std::size_t kToolTipCharacters = 300;
// A tooltip's text for a field's text in UTF-8: the whole text up to
// kToolTipCharacters characters (Unicode code points, not bytes); a longer
// one is cut after that many characters, never inside a character's UTF-8
// sequence, and followed by "\u2026 (N characters)" with N the whole text's
// length in characters.
std::string ToolTipText(std::string_view text);
// A tooltip's text in UTF-8 with line breaks, so that no line is wider than
// width pixels as width_of measures a line: after the last blank that keeps
// the line narrow enough, else between two characters. A tooltip breaks
// lines only at blanks, and a long number has none.
std::string WrappedToWidth(std::string_view text, int width,
                           const std::function<int(std::string_view line)>& width_of);

// What a field shows of its text: the size it draws it in, whether it is
// cut and the tooltip then. Each backend keeps one per field and refits it
// after every change of the text, the font or the field's width.
class FieldFit {
 public:
  // stored_size: the em height of the field's font; 0 or less for a font
  // that keeps its size.
  explicit FieldFit(int stored_size) : stored_(stored_size), shown_{stored_size, false} {}
  struct Change {
    bool resized;      // the text is drawn in another size now
    bool cut_changed;  // the text was cut and is no longer, or the other way
  };
  // Fits the text to a field inner_width pixels wide (FitFieldFont).
  // width_at(size) measures the text at an em height, width_at(stored size)
  // in the font as given.
  Change Refit(int inner_width, const std::function<int(int size)>& width_at);
  int Size() const { return shown_.size; }
  bool Cut() const { return shown_.cut; }
  // The tooltip for the field's text in UTF-8: ToolTipText while the text
  // is cut, else empty (no tooltip).
  std::string ToolTip(std::string_view text) const;

 private:
  int stored_;
  FieldFontSize shown_;
};

class WindowRules;

class LoopRules {
 public:
  explicit LoopRules(std::string title) : title_(std::move(title)) {}
  virtual ~LoopRules() = default;

  // Application::Run is StartLoop, the backend's loop while it returns true,
  // then EndLoop. StartLoop shows the window and returns true, or false when
  // the end was requested before (by a handler that ran while the window was
  // made), which ends the program without showing the window.
  bool StartLoop();
  // The loop has ended: from now on no handler runs. The exit code, 0.
  int EndLoop();
  void Terminate();
  // The end request has reached the backend's loop: from now on no handler
  // runs. False outside StartLoop and EndLoop, where no loop takes it.
  bool TakeEndRequest();
  // True once the loop has taken the end request, or the session ends.
  bool HandlersClosed() const { return loop_ended_; }
  bool EndRequested() const { return terminated_; }
  // For the tests only: an end request that no loop has taken is forgotten.
  void ForgetEndRequest() { terminated_ = false; }
  // The error box with the failure's message; nothing once the handlers are
  // closed.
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
  // The modal error box with text; the loop goes on afterwards.
  virtual void ShowErrorBox(const std::string& text) = 0;

 private:
  std::string title_;
  bool terminated_ = false;  // the end has been requested
  bool running_ = false;     // between StartLoop and EndLoop
  bool loop_ended_ = false;  // the loop took the end request: no handler runs
};

class WindowRules {
 public:
  WindowRules(LoopRules& loop, WindowEvents& events);
  virtual ~WindowRules();

  // An event of the window: runs the handler (&WindowEvents::Changed, ...)
  // with args while the window is open and the loop has not ended; a
  // failure escaping it goes to the error box. KeyDown and KeyPress may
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
  // The field has taken the keyboard focus. When that moves the window's
  // focus to it, the whole text is selected (unless a left-button press
  // moved it) and Entered runs; a focus given back to the field that had it
  // enters nothing.
  void Focused(int field, bool by_left_press) noexcept;
  // What a screen reader says when the program replaces the text of field,
  // which held before, with after; caption is the text of the label that
  // names the field. While the user works in the other field (it has the
  // window's focus), they hear the new text without moving the focus, once
  // per new text: a number with its unit after it, "<after> <caption>"
  // ("196.85 mil"); any other text, such as an error text, alone ("mil
  // hiba!"), since a unit after it reads as part of it; the caption alone for
  // an empty text. A text that ends in a digit is taken for a number. Empty, and nothing is said,
  // when the text is unchanged, when field itself has the focus, before the window's first
  // activation (the program's own start) and once the handlers are closed.
  std::string Announcement(int field, std::string_view before, std::string_view after,
                           std::string_view caption) const;
  // The window was closed: the application ends.
  void Closed() { loop.Terminate(); }

  // The window has been shown. From then on a text that Window::SetText
  // replaces is one edit that the field's Undo takes back; before, the text
  // set is the one the field opens with, the bottom of its undo history.
  bool Shown() const { return shown_; }
  // The field that has the window's focus, -1 before the first activation.
  int ActiveField() const { return active_; }
  // The field that activating the window focuses: the active one, or before
  // the first activation field 0.
  int FieldToFocus() const { return active_ < 0 ? 0 : active_; }

  LoopRules& loop;
  // Where the events go; the tests may put an observer in between.
  WindowEvents* events;

 protected:
  // From now on, while the window is destroyed, no handler runs.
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
