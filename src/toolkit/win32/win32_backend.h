// The Win32 backend of the toolkit: the application's zero-size owner window,
// the main window, the system's "EDIT" fields and "STATIC" labels. Field text
// is the system code page's 8-bit text (see edit.cc); everything else is ANSI.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "toolkit/rules.h"
#include "toolkit/window.h"

namespace toolkit::win32 {

HINSTANCE Instance();
// A window class of this program: its window procedure and the arrow cursor.
void RegisterWindowClass(const char* name, WNDPROC procedure);
void RegisterFormClass();
// Text in code_page (the system code page unless named) as UTF-16.
std::wstring Widen(std::string_view text, UINT code_page = CP_ACP);

// A GDI object owned by one component.
struct DeleteGdiObject {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using GdiObject = std::unique_ptr<void, DeleteGdiObject>;

// The font asked for, normal weight and no style; the system's font mapper
// substitutes a missing face.
HFONT CreateFontFor(const Font& font);
COLORREF ToColorRef(const Color& color);
// The brush of dc in the colour, a system colour as it is now. It is never
// deleted, and a change of the system colours needs no new brush.
HBRUSH BrushFor(HDC dc, const Color& color);

// Tab and Shift+Tab in a field move the focus before the message is
// dispatched. True when the message is used up.
bool PreTranslate(const MSG& message);

// One entry field: the system's "EDIT" control, subclassed (edit.cc). The
// window procedures throw nothing: the event rules catch every failure of a
// handler, and no exception may cross the system's code back to the loop.
struct Field {
  WindowRules* rules = nullptr;
  int index = 0;
  FieldDescription description{};
  HWND window = nullptr;
  WNDPROC base_proc = nullptr;
  GdiObject font;         // in the stored size
  GdiObject fitted_font;  // in the smaller size the text is drawn in now
  int size = 0;           // the em height the control draws in now; 0 after a font from outside
  FieldFit fit{0};
  bool fitting = false;     // inside Fit's change of the control's font
  bool left_press = false;  // inside the field's own handling of a left button press
  bool replacing = false;   // inside SetText's replacement of the text
  // Made when a text is first cut; it holds the field as its tool only then.
  HWND tooltip = nullptr;
  // The empty bands above and below the control's one line of text, drawn at
  // the top of the client area, that centre it in the frame.
  int band_above = 0, band_below = 0;

  std::string Text() const;
  void SetText(std::string_view text);
  void CreateWindowIn(HWND parent);
  // Draws the text in the size that fits (FieldFit) after a change of its
  // text, font or size, keeping caret and selection; the tooltip follows.
  void Fit();
};

// A label: a static text window made just before the field it names, so that
// it names the field to assistive technology (MSAA's get_accName).
struct Label {
  LabelDescription description{};
  GdiObject font;
  HWND window = nullptr;
};

}  // namespace toolkit::win32

namespace toolkit {

struct Application::Impl final : LoopRules {
  explicit Impl(std::string title);
  ~Impl() override;

  void ShowWindowAtStart() override;
  void PostEndRequest() override;
  void ShowErrorBox(const std::string& text) override;
  // The session ends: the window goes at once, and no handler runs.
  void EndSession();

  HWND window = nullptr;     // zero size; owns the main window and carries the task-bar entry
  UINT taskbar_created = 0;  // the registered message "TaskbarCreated"
  int show_request = SW_SHOWNORMAL;  // the launcher's
};

struct Window::Impl final : WindowRules {
  Impl(Application::Impl& application, const WindowDescription& description, WindowEvents& events);
  ~Impl() override;

  void SelectAll(int field) override;
  void FocusActiveField() const;
  // Shows the window with show (SW_...) and activates it.
  void Show(int show);
  // Destroys the window's windows without reporting anything.
  void DestroyWindows();
  // The field behind a child window, or null.
  win32::Field* FieldOf(HWND child);

  HWND window = nullptr;
  Color background_color = clBtnFace;
  win32::Field fields[2];
  win32::Label labels[2];
};

}  // namespace toolkit
