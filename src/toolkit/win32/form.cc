// Form and Label on Win32: the form's window with its dialog frame, owned by
// the application's window; focus on activation; the fields' change
// notifications and colours; the colours of the labels' windows.
#include "toolkit/win32/win32_backend.h"

namespace toolkit {
namespace win32 {
namespace {

constexpr char kFormClass[] = "MmmilForm";

Backend::FormImpl* FormOf(HWND window) {
  return reinterpret_cast<Backend::FormImpl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// The field behind a child window of form, or null.
Edit* FieldOf(const Form& form, HWND child) {
  if (child == nullptr) return nullptr;
  for (const auto& edit : Backend::Fields(form)) {
    if (Backend::Of(*edit).window == child) return edit.get();
  }
  return nullptr;
}

// Takes the brushes of the form and of its fields again after a change of
// the system colours. A system colour's brush need not survive the change
// (Wine deletes it and makes a new one), and painting with a deleted brush
// paints nothing, which left a white face behind.
void RetakeBrushes(const Form& form) {
  Backend::FormImpl& impl = Backend::Of(form);
  impl.background = BrushFor(impl.background_color, impl.owned_background);
  for (const auto& edit : Backend::Fields(form)) {
    Backend::EditImpl& field = Backend::Of(*edit);
    field.background = BrushFor(edit->BackgroundColor(), field.owned_background);
  }
}

LRESULT FormMessage(Form& form, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const Backend::FormImpl& impl = Backend::Of(form);
  Application& application = form.Owner();
  switch (message) {
    case WM_ACTIVATE:
      // Activation gives the focus back to the field that had it; the first
      // one focuses the first field in tab order. The default would focus
      // the form itself.
      if (LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0) {
        impl.FocusActiveField();
        return 0;
      }
      break;
    case WM_SETFOCUS:
      impl.FocusActiveField();
      return 0;
    case WM_COMMAND:
      if (HIWORD(wparam) == EN_CHANGE) {
        // While a field's window is being created with its text, its handle
        // is not known yet: FieldOf finds no field, and no OnChange runs.
        if (Edit* edit = FieldOf(form, reinterpret_cast<HWND>(lparam))) FieldChanged(*edit);
        return 0;
      }
      break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      if (const Edit* edit = FieldOf(form, reinterpret_cast<HWND>(lparam))) {
        SetTextColor(dc, ToColorRef(edit->EditFont().FontColor));
        SetBkColor(dc, ToColorRef(edit->BackgroundColor()));
        return reinterpret_cast<LRESULT>(Backend::Of(*edit).background);
      }
      if (LabelColors(form, reinterpret_cast<HWND>(lparam), dc)) {
        return reinterpret_cast<LRESULT>(impl.background);
      }
      break;
    }
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wparam), &client, impl.background);
      return 1;
    }
    case WM_SYSCOLORCHANGE:
      // The system sends it to top-level windows only. Face, labels and
      // fields take their colours when they are drawn (GetSysColor); they
      // are all drawn again with the new brushes.
      RetakeBrushes(form);
      RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      return 0;
    case WM_CLOSE:
      // There is no close query: closing the main form ends the application.
      form.Close();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_MINIMIZE && application.MainForm() == &form) {
        // The main form minimises through the task-bar entry's window.
        return SendMessageA(Backend::Of(application).window, message, wparam, lparam);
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
  Backend::FormImpl* impl = FormOf(window);
  if (impl == nullptr || impl->self == nullptr) {
    return DefWindowProcA(window, message, wparam, lparam);
  }
  Form& form = *impl->self;
  return Guarded(form.Owner(), [&] { return FormMessage(form, window, message, wparam, lparam); });
}

}  // namespace

void RegisterFormClass() { RegisterWindowClass(kFormClass, FormProc); }

}  // namespace win32

void Form::Impl::SelectNext(const Edit* from, bool forward) const {
  const Edit* next = Backend::NextInTabOrder(*self, from, forward);
  if (next != nullptr && Backend::Of(*next).window != nullptr) SetFocus(Backend::Of(*next).window);
}

void Form::Impl::FocusActiveField() const {
  const Edit* target = Backend::FieldToFocus(*self);
  if (target == nullptr) return;
  HWND field = Backend::Of(*target).window;
  if (field != nullptr && GetFocus() != field) SetFocus(field);
}

void Form::Impl::CreateComponents() {
  if (components_created) return;
  components_created = true;
  // Created in tab order, which is also the order of the windows; the
  // labels that name a field just before it.
  win32::CreateLabelWindows(*self, nullptr);
  for (Edit* edit : Backend::FieldsInTabOrder(*self)) {
    win32::CreateLabelWindows(*self, edit);
    Backend::Of(*edit).CreateWindowIn(window);
  }
}

Form::Form(Application& owner) : owner_(owner), impl_(std::make_unique<Impl>()) {
  impl_->self = this;
}

Form::~Form() { DestroyComponents(); }

void Form::ReleaseWindow() {
  // The form's window takes the fields' windows with it; the form hears of
  // none of that.
  if (impl_->window == nullptr) return;
  SetWindowLongPtrA(impl_->window, GWLP_USERDATA, 0);
  DestroyWindow(impl_->window);
  impl_->window = nullptr;
}

void Form::SetUpWindow(const FormProperties& properties) {
  impl_->background_color = properties.BackgroundColor;
  impl_->background = win32::BrushFor(properties.BackgroundColor, impl_->owned_background);

  DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  DWORD ex_style = WS_EX_WINDOWEDGE;
  if (properties.BorderIcons & biSystemMenu) style |= WS_SYSMENU;
  if (properties.Border == BorderStyle::bsDialog) {
    // A dialog frame cannot be resized and has no minimise or maximise
    // button and no icon in the caption bar.
    ex_style |= WS_EX_DLGMODALFRAME;
  } else {
    style |= WS_THICKFRAME;
    if (properties.BorderIcons & biMinimize) style |= WS_MINIMIZEBOX;
    if (properties.BorderIcons & biMaximize) style |= WS_MAXIMIZEBOX;
  }
  RECT outer{0, 0, properties.ClientWidth, properties.ClientHeight};
  AdjustWindowRectEx(&outer, style, FALSE, ex_style);
  // The window stays hidden until shown. The application's window owns it,
  // so that it has no task-bar entry of its own.
  impl_->window =
      CreateWindowExA(ex_style, win32::kFormClass, properties.Caption, style, properties.Left,
                      properties.Top, outer.right - outer.left, outer.bottom - outer.top,
                      Backend::Of(owner_).window, nullptr, win32::Instance(), impl_.get());
  if (properties.Border == BorderStyle::bsDialog) {
    // A dialog's system menu keeps only Move and Close.
    HMENU menu = GetSystemMenu(impl_->window, FALSE);
    for (UINT command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) {
      DeleteMenu(menu, command, MF_BYCOMMAND);
    }
  }
}

void Form::ArrangeTabOrder() {
  // Nothing to do here: the fields' windows are created in tab order when
  // the form is first shown, and Tab follows that order (PreTranslate).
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

void Form::Show() {
  impl_->CreateComponents();
  ShowWindow(impl_->window, SW_SHOWNORMAL);
  SetForegroundWindow(impl_->window);
}

void Form::Close() {
  // Closing the main form ends the application; another form is hidden.
  if (owner_.MainForm() != this) ShowWindow(impl_->window, SW_HIDE);
  Backend::Closed(*this);
}

Label::Label(Form& /*owner*/, const LabelProperties& properties)
    : properties_(properties), impl_(std::make_unique<Impl>()) {
  impl_->font.Reset(win32::CreateFontFor(properties.LabelFont));
}

Label::~Label() = default;

std::string Label::Caption() const { return properties_.Caption; }

Bounds Label::BoundsRect() const {
  return Bounds{properties_.Left, properties_.Top, properties_.Width, properties_.Height};
}

}  // namespace toolkit
