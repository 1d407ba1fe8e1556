// The Win32 backend of the toolkit: plain windows (the application's
// zero-size owner window, the form, the system's "EDIT" fields and "STATIC"
// labels). Field text is the system code page's 8-bit text: the fields are
// Unicode windows read into that code page without look-alike mapping (see
// edit.cc), everything else is ANSI. Included by the backend's sources only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"
// After the toolkit: <windows.h> defines DEFAULT_CHARSET and others as macros.
#include <windows.h>

namespace toolkit::win32 {

HINSTANCE Instance();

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
void CreateLabelWindows(Form::Impl& form, const Edit* field);
// The text colour of a label's window for WM_CTLCOLORSTATIC; false when
// child is no label of form.
bool LabelColors(const Form::Impl& form, HWND child, HDC dc);

// The form's window class and the fields' window procedure.
void RegisterFormClass();
LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace toolkit::win32

namespace toolkit {

struct Application::Impl {
  Application* self = nullptr;
  HWND window = nullptr;  // zero size; owns every form and carries the task-bar entry
  std::string title;
  HICON icon = nullptr;
  HICON small_icon = nullptr;
  UINT taskbar_created = 0;  // the registered message "TaskbarCreated"
  int show_request = SW_SHOWNORMAL;  // the launcher's
  bool terminated = false;
  bool running = false;
  bool loop_ended = false;
};

struct Form::Impl {
  Form* self = nullptr;
  HWND window = nullptr;
  FormProperties properties{};
  HBRUSH background = nullptr;
  win32::GdiObject owned_background;
  std::vector<std::unique_ptr<Label>> labels;
  std::vector<std::unique_ptr<Edit>> edits;  // in creation order
  Edit* active = nullptr;                    // the focused field, kept while the window is inactive
  bool components_created = false;
  bool closing = false;  // being destroyed: no handler runs

  // The fields in tab order.
  std::vector<Edit*> TabOrder() const;
  // Moves the focus to the next (or previous) field in tab order, wrapping.
  void SelectNext(Edit* from, bool forward);
  // Gives the focus to the active field, or at the first activation to the
  // first field in tab order.
  void FocusActiveField();
  void CreateComponents();
};

struct Edit::Impl {
  Edit* self = nullptr;
  Form* owner = nullptr;
  EditProperties properties{};
  std::string text;  // the text while the field has no window
  HWND window = nullptr;
  WNDPROC base_proc = nullptr;
  win32::GdiObject font;
  HBRUSH background = nullptr;
  win32::GdiObject owned_background;
  bool left_press = false;  // inside the field's own handling of a left button press

  void CreateWindowIn(HWND parent);
};

struct Label::Impl {
  LabelProperties properties{};  // with the size of the caption when AutoSize
  win32::GdiObject font;
  Edit* focus_control = nullptr;  // the field this label names
  HWND window = nullptr;          // a static text window, a child of the form's
};

}  // namespace toolkit
