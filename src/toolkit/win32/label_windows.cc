// Labels on Win32 as static text windows: they paint as the form painted them
// before (the caption at the label's top left, in its font and colour, over
// the form's background), and a static text window that directly precedes an
// edit field in the order of creation is what names the field to assistive
// technology (MSAA's get_accName, and the screen readers built on it).
#include "toolkit/win32/win32_backend.h"

namespace toolkit {
namespace win32 {
namespace {

void CreateLabelWindow(Label::Impl& label, HWND parent) {
  const LabelProperties& p = label.properties;
  // SS_LEFT draws the caption from the top left of the window, which has the
  // caption's size; SS_NOPREFIX keeps "&" as it is.
  label.window =
      CreateWindowExA(0, "STATIC", p.Caption, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, p.Left,
                      p.Top, p.Width, p.Height, parent, nullptr, Instance(), nullptr);
  if (label.window != nullptr) {
    SendMessageA(label.window, WM_SETFONT, reinterpret_cast<WPARAM>(label.font.Get()), FALSE);
  }
}

}  // namespace

void CreateLabelWindows(Form::Impl& form, const Edit* field) {
  for (const auto& label : form.labels) {
    Label::Impl& impl = label->impl();
    if (impl.window == nullptr && impl.focus_control == field) CreateLabelWindow(impl, form.window);
  }
}

bool LabelColors(const Form::Impl& form, HWND child, HDC dc) {
  for (const auto& label : form.labels) {
    const Label::Impl& impl = label->impl();
    if (impl.window != child || child == nullptr) continue;
    SetTextColor(dc, ToColorRef(impl.properties.LabelFont.FontColor));
    SetBkMode(dc, TRANSPARENT);
    return true;
  }
  return false;
}

}  // namespace win32

void Label::SetFocusControl(Edit& edit) { impl_->focus_control = &edit; }

}  // namespace toolkit
