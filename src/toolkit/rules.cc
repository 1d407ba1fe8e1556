// The toolkit's rules that are the same on every backend.
#include "toolkit/rules.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace toolkit {

std::string ApplicationTitle(std::string_view program_path) {
  const std::size_t slash = program_path.find_last_of("/\\");
  std::string_view name =
      slash == std::string_view::npos ? program_path : program_path.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  std::string title(name);
  // Only ASCII letters change case: a byte of a multi-byte character is left
  // as it is, so a UTF-8 name stays valid.
  for (std::size_t i = 1; i < title.size(); ++i) {
    if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
  }
  return title;
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

bool TextFits(int text_width, int inner_width) { return text_width < inner_width; }

ScreenRect MovedInside(const ScreenRect& frame, const ScreenRect& work_area) {
  // The start of a span moved the least distance into the area's span, or to
  // the area's start where the span is larger.
  const auto moved_into = [](int start, int size, int area_start, int area_size) {
    if (size >= area_size || start < area_start) return area_start;
    return std::min(start, area_start + area_size - size);
  };
  return ScreenRect{moved_into(frame.Left, frame.Width, work_area.Left, work_area.Width),
                    moved_into(frame.Top, frame.Height, work_area.Top, work_area.Height),
                    frame.Width, frame.Height};
}

int SmallestFieldFontSize(int stored_size) { return std::max(1, (stored_size + 1) / 3); }

FieldFontSize FitFieldFont(int stored_size, int inner_width,
                           const std::function<int(int size)>& width_at) {
  const auto fits = [&](int size) { return TextFits(width_at(size), inner_width); };
  if (fits(stored_size)) return {stored_size, false};
  const int smallest = SmallestFieldFontSize(stored_size);
  if (smallest >= stored_size || !fits(smallest)) return {std::min(smallest, stored_size), true};
  // The text fits at fitting and not at too_large: halve the gap between
  // them, so that a 64-pixel font takes at most six more measurements.
  int fitting = smallest;
  int too_large = stored_size;
  while (too_large - fitting > 1) {
    const int middle = fitting + (too_large - fitting) / 2;
    (fits(middle) ? fitting : too_large) = middle;
  }
  return {fitting, false};
}

FieldFit::Change FieldFit::Refit(int inner_width, const std::function<int(int size)>& width_at) {
  const FieldFontSize fitted =
      stored_ > 0 ? FitFieldFont(stored_, inner_width, width_at)
                  : FieldFontSize{stored_, !TextFits(width_at(stored_), inner_width)};
  const Change change{fitted.size != shown_.size, fitted.cut != shown_.cut};
  shown_ = fitted;
  return change;
}

std::string FieldFit::ToolTip(std::string_view text) const {
  return shown_.cut ? ToolTipText(text) : std::string();
}

std::string ToolTipText(std::string_view text) {
  // A character starts at every byte that is not a continuation byte
  // (10xxxxxx) of a UTF-8 sequence.
  const auto starts_character = [](char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  };
  std::size_t characters = 0;
  std::size_t cut = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!starts_character(text[i])) continue;
    if (characters == kToolTipCharacters) cut = i;
    ++characters;
  }
  if (characters <= kToolTipCharacters) return std::string(text);
  // U+2026, the ellipsis, in UTF-8.
  return std::string(text.substr(0, cut)) + "\xE2\x80\xA6 (" + std::to_string(characters) +
         " characters)";
}

std::string WrappedToWidth(std::string_view text, int width,
                           const std::function<int(std::string_view line)>& width_of) {
  std::string wrapped;
  std::size_t line = 0;  // where the line being filled starts
  for (std::size_t at = 0; at < text.size();) {
    std::size_t next = at + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    if (at > line && width_of(text.substr(line, next - line)) > width) {
      const std::size_t blank = text.substr(line, at - line).rfind(' ');
      const std::size_t cut = blank != std::string_view::npos && blank > 0 ? line + blank + 1 : at;
      wrapped.append(text.substr(line, cut - line)).push_back('\n');
      line = cut;
    }
    at = next;
  }
  return wrapped.append(text.substr(line));
}

// ---------------------------------------------------------------------------
// The loop.

bool LoopRules::StartLoop() {
  if (terminated_ || open_window == nullptr) return false;
  ShowWindowAtStart();
  running_ = true;
  return true;
}

int LoopRules::EndLoop() {
  running_ = false;
  loop_ended_ = true;
  return 0;
}

void LoopRules::Terminate() {
  if (terminated_) return;
  terminated_ = true;
  PostEndRequest();
}

bool LoopRules::TakeEndRequest() {
  if (!running_) return false;
  loop_ended_ = true;
  return true;
}

void LoopRules::HandleException(std::exception_ptr failure) noexcept {
  std::string message;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& exception) {
    message = exception.what();
  } catch (...) {
    message = "An unexpected failure occurred";
  }
  if (loop_ended_) return;
  try {
    ShowErrorBox(ErrorBoxText(message));
  } catch (...) {
    // Nothing is left to report it with.
  }
}

// ---------------------------------------------------------------------------
// The window's events.

WindowRules::WindowRules(LoopRules& loop, WindowEvents& events) : loop(loop), events(&events) {
  loop.open_window = this;
}

WindowRules::~WindowRules() {
  if (loop.open_window == this) loop.open_window = nullptr;
}

void WindowRules::Focused(int field, bool by_left_press) noexcept {
  // The platform also gives the focus back to the same field when the
  // window is activated again, restored, or a menu closes: only a move of
  // the window's focus enters the field.
  if (closing_ || active_ == field) return;
  active_ = field;
  if (!by_left_press) SelectAll(field);
  Deliver(&WindowEvents::Entered, field);
}

std::string WindowRules::Announcement(int field, std::string_view before, std::string_view after,
                                      std::string_view caption) const {
  if (!Open() || active_ != 1 - field || before == after) return {};
  if (after.empty()) return std::string(caption);
  std::string said(after);
  if (after.back() >= '0' && after.back() <= '9') {
    said += ' ';
    said += caption;
  }
  return said;
}

}  // namespace toolkit
