// The Win32 backend of the toolkit: plain windows (the application's
// zero-size owner window, the main window, the system's "EDIT" fields and
// "STATIC" labels). Field text is the system code page's 8-bit text: the
// fields are Unicode windows read into that code page without look-alike
// mapping (see edit.cc), everything else is ANSI. Included by the backend's
// sources and its test seam only.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/rules.h"
#include "toolkit/window.h"

namespace toolkit::win32 {

HINSTANCE Instance();
// A window class of this program: its window procedure and the arrow cursor.
void RegisterWindowClass(const char* name, WNDPROC procedure);
// Text in code_page (the system code page unless named) as UTF-16.
std::wstring Widen(std::string_view text, UINT code_page = CP_ACP);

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

// The message loop's own handling of a message before it is dispatched: Tab
// and Shift+Tab in a field move the focus. True when the message is used up.
bool PreTranslate(const MSG& message);

// The window's class, and the fields' window procedure. The window
// procedures throw nothing: the event rules catch every failure of a
// handler, and no exception may cross the system's code back to the loop.
void RegisterFormClass();
LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

// One entry field: the system's "EDIT" control, subclassed (edit.cc).
struct Field {
  WindowRules* rules = nullptr;
  int index = 0;
  FieldDescription description{};
  std::string text;  // the text while the field has no window (once it is gone)
  HWND window = nullptr;
  WNDPROC base_proc = nullptr;
  GdiObject font;  // in the stored size
  // The field's font in the smaller sizes that a text has been drawn in, by
  // em height; made when first needed and kept for the next text.
  std::map<int, GdiObject> smaller_fonts;
  int size = 0;          // the em height the control draws in now
  FieldFit fit{0};       // the size the text needs, its cut and its tooltip
  bool fitting = false;  // inside Fit's change of the control's font
  HBRUSH background = nullptr;
  GdiObject owned_background;
  bool left_press = false;  // inside the field's own handling of a left button press
  bool replacing = false;   // inside SetText's replacement of the text
  // The tooltip control that shows the whole text while it is wider than the
  // field, made when that first happens; it holds the field as its tool only
  // then.
  HWND tooltip = nullptr;
  bool tool_added = false;
  // The empty band above the text, and the one below it, that centre a
  // line of text lower than the field: parts of the frame, in the field's
  // background. The control itself draws its one line at the top.
  int band_above = 0, band_below = 0;

  std::string Text() const;
  void SetText(std::string_view text);
  void CreateWindowIn(HWND parent);
  // The control has reported a change of its text (EN_CHANGE): the tooltip
  // follows the text, and Changed runs unless the change is part of a
  // replacement by SetText, which reports it itself.
  void Changed();
  // Replaces the window's text, as one edit that the control's Undo takes
  // back when undoable, else as the bottom of its undo; reports the change
  // once the caret is at the start.
  void ReplaceText(std::string_view text, bool undoable);
  // Draws the text in the largest size of the stored font, down to the
  // smallest size (FitFieldFont), at which it fits the field, after a change
  // of its text, font or size; caret and selection stay. Then the tooltip
  // follows.
  void Fit();
  // The field's font at an em height.
  HFONT FontOfSize(int em_height);
  // Gives the field its tooltip while its text is cut, or takes it away.
  void UpdateToolTip();
  // The bands that centre the line of text in the control's frame around
  // the client rectangle client (in and out), for the control's font now.
  void CentreLine(RECT& client);
  // Draws an ellipsis over each edge of the control where a cut text goes
  // on out of sight.
  void MarkCut();
};

// A label: a static text window, made just before the field it names, so
// that it names the field to assistive technology (MSAA's get_accName, and
// the screen readers built on it).
struct Label {
  LabelDescription description{};
  int width = 0, height = 0;  // the caption's size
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

  HWND window = nullptr;  // zero size; owns the main window and carries the task-bar entry
  HICON icon = nullptr;
  HICON small_icon = nullptr;
  UINT taskbar_created = 0;          // the registered message "TaskbarCreated"
  int show_request = SW_SHOWNORMAL;  // the launcher's
};

struct Window::Impl final : WindowRules {
  Impl(Application::Impl& application, const WindowDescription& description, WindowEvents& events);
  ~Impl() override;

  void SelectAll(int field) override;
  // Moves the focus to the other field.
  void SelectNext(int from) const;
  // Gives the focus to the active field, or at the first activation to
  // field 0.
  void FocusActiveField() const;
  // Shows the window with show (SW_...) and activates it.
  void Show(int show);
  // Destroys the window's windows without reporting anything.
  void DestroyWindows();
  // The field behind a child window, or null.
  win32::Field* FieldOf(HWND child);
  // Has a screen reader say said (an Announcement) without moving the focus;
  // nothing for an empty one.
  void Announce(const std::string& said);

  Application::Impl& application;
  HWND window = nullptr;
  Color background_color = clBtnFace;
  HBRUSH background = nullptr;
  win32::GdiObject owned_background;
  win32::Field fields[2];
  win32::Label labels[2];
};

}  // namespace toolkit
