// The Win32 backend of the toolkit: plain windows (the application's
// zero-size owner window, the form, the system's "EDIT" fields and "STATIC"
// labels). Field text is the system code page's 8-bit text: the fields are
// Unicode windows read into that code page without look-alike mapping (see
// edit.cc), everything else is ANSI. Included by the backend's sources and its
// test seam only.
#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/backend.h"
#include "toolkit/toolkit.h"

namespace toolkit::win32 {

HINSTANCE Instance();
// A window class of this program: its window procedure and the arrow cursor.
void RegisterWindowClass(const char* name, WNDPROC procedure);

// A GDI object owned by one component.
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(HGDIOBJ object) : object_(object) {}
  ~GdiObject() { Reset(); }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  void Reset(HGDIOBJ object = nullptr) {
    if (object_ != nullptr) DeleteObject(object_);
    object_ = object;
  }
  HGDIOBJ Get() const { return object_; }

 private:
  HGDIOBJ object_ = nullptr;
};

// The font asked for: Height and character set as given, normal weight, no
// style, the system's default quality. The system's font mapper substitutes a
// missing face.
HFONT CreateFontFor(const Font& font);
COLORREF ToColorRef(const Color& color);
// A brush of the colour; a system colour gives the shared system brush, which
// must not be deleted (owned is then left empty).
HBRUSH BrushFor(const Color& color, GdiObject& owned);
// Shift, Alt and Ctrl as held now (for the message being handled).
ShiftState CurrentShiftState();

// The message loop's own handling of a message before it is dispatched: Tab
// and Shift+Tab in a field move the focus. True when the message is used up.
bool PreTranslate(const MSG& message);

// The static text windows of the labels that name field (null: of the labels
// that name no field), in the form's window; created before field's own
// window, so that they precede it.
void CreateLabelWindows(const Form& form, const Edit* field);
// The text colour of a label's window for WM_CTLCOLORSTATIC; false when
// child is no label of form.
bool LabelColors(const Form& form, HWND child, HDC dc);

// The form's window class and the fields' window procedure.
void RegisterFormClass();
LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The field's window has reported a change of its text (EN_CHANGE): its
// tooltip follows the text, and OnChange runs unless the change is part of a
// replacement by Edit::SetText, which runs OnChange itself.
void FieldChanged(Edit& edit);

// Runs a window procedure's handling of one message. A failure that escapes
// it is shown in the error box, and the message counts as handled, so that
// no exception crosses the system's code back to the loop.
template <class Handling>
LRESULT Guarded(Application& application, const Handling& handling) noexcept {
  try {
    return handling();
  } catch (...) {
    application.HandleException(std::current_exception());
    return 0;
  }
}

}  // namespace toolkit::win32

namespace toolkit {

struct Application::Impl {
  ~Impl();

  HWND window = nullptr;  // zero size; owns every form and carries the task-bar entry
  HICON icon = nullptr;
  HICON small_icon = nullptr;
  UINT taskbar_created = 0;          // the registered message "TaskbarCreated"
  int show_request = SW_SHOWNORMAL;  // the launcher's
};

struct Form::Impl {
  Form* self = nullptr;
  HWND window = nullptr;
  Color background_color = clBtnFace;
  HBRUSH background = nullptr;
  win32::GdiObject owned_background;
  bool components_created = false;

  // Moves the focus to the next (or previous) field in tab order, wrapping.
  void SelectNext(const Edit* from, bool forward) const;
  // Gives the focus to the active field, or at the first activation to the
  // first field in tab order.
  void FocusActiveField() const;
  // The fields' windows, created in tab order, which is also the order of
  // the windows.
  void CreateComponents();
};

struct Edit::Impl {
  Edit* self = nullptr;
  std::string text;  // the text while the field has no window
  HWND window = nullptr;
  WNDPROC base_proc = nullptr;
  win32::GdiObject font;
  HBRUSH background = nullptr;
  win32::GdiObject owned_background;
  bool left_press = false;  // inside the field's own handling of a left button press
  bool replacing = false;   // inside Edit::SetText's replacement of the text
  // The tooltip control that shows the whole text while it is wider than the
  // field, made when that first happens; it holds the field as its tool only
  // then.
  HWND tooltip = nullptr;
  bool tool_added = false;

  void CreateWindowIn(HWND parent);
  // Replaces the window's text as one edit that the control's Undo takes
  // back, and runs OnChange once the caret is at the start.
  void ReplaceText(std::string_view text);
  // Gives the field its tooltip, or takes it away, after a change of its
  // text, font or size.
  void UpdateToolTip();
};

struct Label::Impl {
  win32::GdiObject font;
  HWND window = nullptr;  // a static text window, a child of the form's
};

}  // namespace toolkit
