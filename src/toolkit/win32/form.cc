// Form and Label on Win32: the form's window with its dialog frame, owned by
// the application's window; focus on activation; the fields' change
// notifications and colours; the labels' colours.
#include <algorithm>
#include <exception>

#include "toolkit/win32/win32_backend.h"

namespace toolkit {
namespace win32 {
namespace {

constexpr char kFormClass[] = "MmmilForm";

Form::Impl* FormOf(HWND window) {
  return reinterpret_cast<Form::Impl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// The field behind a child window of form, or null.
Edit::Impl* FieldOf(const Form::Impl& form, HWND child) {
  for (const auto& edit : form.edits) {
    if (edit->impl().window == child && child != nullptr) return &edit->impl();
  }
  return nullptr;
}

LRESULT FormMessage(Form::Impl& form, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Form& self = *form.self;
  Application& application = self.Owner();
  switch (message) {
    case WM_ACTIVATE:
      // Activation gives the focus back to the field that had it; the first
      // one focuses the first field in tab order. The default would focus
      // the form itself.
      if (LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0) {
        form.FocusActiveField();
        return 0;
      }
      break;
    case WM_SETFOCUS:
      form.FocusActiveField();
      return 0;
    case WM_COMMAND:
      if (HIWORD(wparam) == EN_CHANGE) {
        Edit::Impl* edit = FieldOf(form, reinterpret_cast<HWND>(lparam));
        // Not while the form is destroyed, nor while a field's window is
        // created with its text (its handle is not known yet).
        if (edit != nullptr && !form.closing) application.CallHandler(edit->self->OnChange);
        return 0;
      }
      break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      HWND child = reinterpret_cast<HWND>(lparam);
      if (Edit::Impl* edit = FieldOf(form, child)) {
        SetTextColor(dc, ToColorRef(edit->properties.EditFont.FontColor));
        SetBkColor(dc, ToColorRef(edit->properties.BackgroundColor));
        return reinterpret_cast<LRESULT>(edit->background);
      }
      if (LabelColors(form, child, dc)) return reinterpret_cast<LRESULT>(form.background);
      break;
    }
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wparam), &client, form.background);
      return 1;
    }
    case WM_CLOSE:
      // No close query: closing the main form ends the application.
      self.Close();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_MINIMIZE && application.MainForm() == &self) {
        // The main form minimises through the task-bar entry's window.
        return SendMessageA(application.impl().window, message, wparam, lparam);
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  Form::Impl* form = FormOf(window);
  if (form == nullptr || form->self == nullptr) {
    return DefWindowProcA(window, message, wparam, lparam);
  }
  try {
    return FormMessage(*form, window, message, wparam, lparam);
  } catch (...) {
    form->self->Owner().HandleException(std::current_exception());
    return 0;
  }
}

}  // namespace

void RegisterFormClass() {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = FormProc;
  window_class.hInstance = Instance();
  window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  window_class.lpszClassName = kFormClass;
  RegisterClassA(&window_class);
}

}  // namespace win32

std::vector<Edit*> Form::Impl::TabOrder() const {
  std::vector<Edit*> order;
  for (const auto& edit : edits) order.push_back(edit.get());
  std::stable_sort(order.begin(), order.end(),
                   [](const Edit* a, const Edit* b) { return a->TabOrder() < b->TabOrder(); });
  return order;
}

void Form::Impl::SelectNext(Edit* from, bool forward) {
  const std::vector<Edit*> order = TabOrder();
  const auto found = std::find(order.begin(), order.end(), from);
  if (found == order.end()) return;
  const std::size_t count = order.size();
  const std::size_t index = static_cast<std::size_t>(found - order.begin());
  Edit* next = order[forward ? (index + 1) % count : (index + count - 1) % count];
  if (next->impl().window != nullptr) SetFocus(next->impl().window);
}

void Form::Impl::FocusActiveField() {
  Edit* target = active;
  if (target == nullptr) {
    const std::vector<Edit*> order = TabOrder();
    if (order.empty()) return;
    target = order.front();
  }
  HWND field = target->impl().window;
  if (field != nullptr && GetFocus() != field) SetFocus(field);
}

void Form::Impl::CreateComponents() {
  if (components_created) return;
  components_created = true;
  // Created in tab order, which is also the order of the windows; the
  // labels that name a field just before it.
  win32::CreateLabelWindows(*this, nullptr);
  for (Edit* edit : TabOrder()) {
    win32::CreateLabelWindows(*this, edit);
    edit->impl().CreateWindowIn(window);
  }
}

Form::Form(Application& owner) : owner_(owner), impl_(std::make_unique<Impl>()) {
  impl_->self = this;
}

Form::~Form() {
  // Destroying the windows moves and clears the focus: nothing of that may
  // reach a handler.
  impl_->closing = true;
  impl_->active = nullptr;
  if (impl_->window != nullptr) {
    SetWindowLongPtrA(impl_->window, GWLP_USERDATA, 0);
    DestroyWindow(impl_->window);
    impl_->window = nullptr;
  }
  impl_->edits.clear();
  impl_->labels.clear();
}

void Form::SetProperties(const FormProperties& properties) {
  impl_->properties = properties;
  impl_->background = win32::BrushFor(properties.BackgroundColor, impl_->owned_background);

  DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  DWORD ex_style = WS_EX_WINDOWEDGE;
  if (properties.BorderIcons & biSystemMenu) style |= WS_SYSMENU;
  if (properties.Border == BorderStyle::bsDialog) {
    // A dialog frame: not resizable, no minimise or maximise button, no icon
    // in the caption bar.
    ex_style |= WS_EX_DLGMODALFRAME;
  } else {
    style |= WS_THICKFRAME;
    if (properties.BorderIcons & biMinimize) style |= WS_MINIMIZEBOX;
    if (properties.BorderIcons & biMaximize) style |= WS_MAXIMIZEBOX;
  }
  RECT outer{0, 0, properties.ClientWidth, properties.ClientHeight};
  AdjustWindowRectEx(&outer, style, FALSE, ex_style);
  // Hidden until shown; owned by the application's window, so that it has no
  // task-bar entry of its own.
  impl_->window =
      CreateWindowExA(ex_style, "MmmilForm", properties.Caption, style, properties.Left,
                      properties.Top, outer.right - outer.left, outer.bottom - outer.top,
                      owner_.impl().window, nullptr, win32::Instance(), impl_.get());
  if (properties.Border == BorderStyle::bsDialog) {
    // The system menu of a dialog: Move and Close.
    HMENU menu = GetSystemMenu(impl_->window, FALSE);
    for (UINT command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) {
      DeleteMenu(menu, command, MF_BYCOMMAND);
    }
  }
}

Label& Form::AddLabel(const LabelProperties& properties) {
  impl_->labels.push_back(std::unique_ptr<Label>(new Label(*this, properties)));
  return *impl_->labels.back();
}

Edit& Form::AddEdit(const EditProperties& properties) {
  impl_->edits.push_back(std::unique_ptr<Edit>(new Edit(*this, properties)));
  return *impl_->edits.back();
}

std::string Form::Caption() const {
  const int length = GetWindowTextLengthA(impl_->window);
  std::string caption(static_cast<std::size_t>(length) + 1, '\0');
  caption.resize(static_cast<std::size_t>(
      GetWindowTextA(impl_->window, caption.data(), static_cast<int>(caption.size()))));
  return caption;
}

Bounds Form::BoundsRect() const {
  RECT outer{};
  GetWindowRect(impl_->window, &outer);
  return Bounds{outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top};
}

int Form::ClientWidth() const {
  RECT client{};
  GetClientRect(impl_->window, &client);
  return client.right;
}

int Form::ClientHeight() const {
  RECT client{};
  GetClientRect(impl_->window, &client);
  return client.bottom;
}

Edit* Form::ActiveControl() const { return impl_->active; }

void Form::Show() {
  impl_->CreateComponents();
  ShowWindow(impl_->window, SW_SHOWNORMAL);
  SetForegroundWindow(impl_->window);
}

void Form::Close() {
  // No close query and no close handler: closing the main form ends the
  // application; another form is hidden.
  if (owner_.MainForm() == this) {
    owner_.Terminate();
  } else {
    ShowWindow(impl_->window, SW_HIDE);
  }
}

Label::Label(Form& /*owner*/, const LabelProperties& properties) : impl_(std::make_unique<Impl>()) {
  impl_->properties = properties;
  if (properties.AutoSize) {
    // The label takes exactly the size of its text, keeping its left and top.
    const TextExtent extent = MeasureText(properties.LabelFont, properties.Caption);
    impl_->properties.Width = extent.Width;
    impl_->properties.Height = extent.Height;
  }
  impl_->font.Reset(win32::CreateFontFor(properties.LabelFont));
}

Label::~Label() = default;

std::string Label::Caption() const { return impl_->properties.Caption; }

Bounds Label::BoundsRect() const {
  const LabelProperties& p = impl_->properties;
  return Bounds{p.Left, p.Top, p.Width, p.Height};
}

Font Label::LabelFont() const { return impl_->properties.LabelFont; }

}  // namespace toolkit
