// Labels on Win32 as static text windows: they paint as the form painted them
// before (the caption at the label's top left, in its font and colour, over
// the form's background), and a static text window that directly precedes an
// edit field in the order of creation is what names the field to assistive
// technology (MSAA's get_accName, and the screen readers built on it).
#include "toolkit/win32/win32_backend.h"

namespace toolkit {
namespace win32 {
namespace {

void CreateLabelWindow(const Label& label, HWND parent) {
  Backend::LabelImpl& impl = Backend::Of(label);
  const LabelProperties& p = Backend::Properties(label);
  // SS_LEFT draws the caption from the top left of the window, which has the
  // caption's size; SS_NOPREFIX keeps "&" as it is.
  impl.window =
      CreateWindowExA(0, "STATIC", p.Caption, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, p.Left,
                      p.Top, p.Width, p.Height, parent, nullptr, Instance(), nullptr);
  if (impl.window != nullptr) {
    SendMessageA(impl.window, WM_SETFONT, reinterpret_cast<WPARAM>(impl.font.Get()), FALSE);
  }
}

}  // namespace

void CreateLabelWindows(const Form& form, const Edit* field) {
  for (const auto& label : Backend::Labels(form)) {
    if (Backend::Of(*label).window == nullptr && Backend::FocusControl(*label) == field) {
      CreateLabelWindow(*label, Backend::Of(form).window);
    }
  }
}

bool LabelColors(const Form& form, HWND child, HDC dc) {
  if (child == nullptr) return false;
  for (const auto& label : Backend::Labels(form)) {
    if (Backend::Of(*label).window != child) continue;
    SetTextColor(dc, ToColorRef(label->LabelFont().FontColor));
    SetBkMode(dc, TRANSPARENT);
    return true;
  }
  return false;
}

}  // namespace win32

// The label's window is made with the form's other windows, after the
// description has named the field; nothing is left to tell the system now.
void Label::NameFocusControl() {}

}  // namespace toolkit
