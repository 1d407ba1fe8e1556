// The window on Win32: its dialog frame, owned by the application's window,
// the focus on activation, the fields' change notifications and colours, the
// labels as static text windows and the announcements to screen readers.
#include "toolkit/win32/win32_backend.h"
// After the backend's header, which includes windows.h:
#include <ole2.h>
#include <oleacc.h>

namespace toolkit {
namespace win32 {
namespace {

constexpr char kFormClass[] = "MmmilForm";

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* const form = reinterpret_cast<Window::Impl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  Window::Impl& impl = *form;
  switch (message) {
    case WM_ACTIVATE:
      // Activation gives the focus back to the field that had it; the first
      // one focuses field 0. The default would focus the window itself.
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
        // A replacement by SetText reports its change itself.
        if (Field* field = impl.FieldOf(reinterpret_cast<HWND>(lparam))) {
          field->Fit();
          if (!field->replacing) impl.Deliver(&WindowEvents::Changed, field->index);
        }
        return 0;
      }
      break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      const HWND child = reinterpret_cast<HWND>(lparam);
      if (const Field* field = impl.FieldOf(child)) {
        SetTextColor(dc, ToColorRef(field->description.EditFont.FontColor));
        SetBkColor(dc, ToColorRef(field->description.BackgroundColor));
        return reinterpret_cast<LRESULT>(BrushFor(dc, field->description.BackgroundColor));
      }
      for (const Label& label : impl.labels) {
        if (child == nullptr || label.window != child) continue;
        SetTextColor(dc, ToColorRef(label.description.LabelFont.FontColor));
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(BrushFor(dc, impl.background_color));
      }
      break;
    }
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(window, &client);
      const HDC dc = reinterpret_cast<HDC>(wparam);
      FillRect(dc, &client, BrushFor(dc, impl.background_color));
      return 1;
    }
    case WM_SYSCOLORCHANGE:
      // The system sends it to top-level windows only: face, labels and
      // fields with their frames (the bands) are drawn again in the new
      // colours.
      RedrawWindow(window, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
      return 0;
    case WM_CLOSE:
      // There is no close query: closing the window ends the application.
      impl.Closed();
      return 0;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_MINIMIZE) {
        // The window minimises through the task-bar entry's window.
        return SendMessageA(GetWindow(window, GW_OWNER), message, wparam, lparam);
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// A function of a system DLL, or null where the system lacks it: the program
// imports no DLL beyond those that every Windows has.
template <class Function>
Function SystemFunction(const char* dll, const char* name) {
  HMODULE module = LoadLibraryA(dll);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Raises UI Automation's notification (Windows 10 version 1709 and later),
// which screen readers speak wherever the focus is. False where the system
// lacks it.
bool RaiseNotification(HWND source, const std::wstring& text) {
  // The window's provider, an IRawElementProviderSimple, is released as the
  // IUnknown it also is.
  using HostProvider = HRESULT(WINAPI*)(HWND, IUnknown**);
  using Raise = HRESULT(WINAPI*)(IUnknown*, int, int, BSTR, BSTR);
  static const auto host =
      SystemFunction<HostProvider>("uiautomationcore.dll", "UiaHostProviderFromHwnd");
  static const auto raise =
      SystemFunction<Raise>("uiautomationcore.dll", "UiaRaiseNotificationEvent");
  static const auto allocate =
      SystemFunction<decltype(&SysAllocString)>("oleaut32.dll", "SysAllocString");
  static const auto free =
      SystemFunction<decltype(&SysFreeString)>("oleaut32.dll", "SysFreeString");
  IUnknown* provider = nullptr;
  if (host == nullptr || raise == nullptr || allocate == nullptr || free == nullptr ||
      FAILED(host(source, &provider)) || provider == nullptr) {
    return false;
  }
  BSTR said = allocate(text.c_str());
  BSTR activity = allocate(L"mmmil.result");
  // The kind and processing as UIAutomationCoreApi.h numbers them: a
  // finished action (2), and only the most recent of a quick series said (3).
  const HRESULT raised = raise(provider, 2, 3, said, activity);
  free(said);
  free(activity);
  provider->Release();
  return SUCCEEDED(raised);
}

// The accessibility annotation service of MSAA (oleacc), or null where COM
// or the service is missing.
IAccPropServices* AnnotationService() {
  static IAccPropServices* const service = []() -> IAccPropServices* {
    const auto initialize =
        SystemFunction<decltype(&CoInitializeEx)>("ole32.dll", "CoInitializeEx");
    const auto create =
        SystemFunction<decltype(&CoCreateInstance)>("ole32.dll", "CoCreateInstance");
    void* made = nullptr;
    if (initialize == nullptr || create == nullptr ||
        FAILED(initialize(nullptr, COINIT_APARTMENTTHREADED)) ||
        FAILED(create(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                      &made))) {
      return nullptr;
    }
    return static_cast<IAccPropServices*>(made);
  }();
  return service;
}

}  // namespace

void RegisterFormClass() { RegisterWindowClass(kFormClass, FormProc); }

}  // namespace win32

Window::Impl::Impl(Application::Impl& application, const WindowDescription& description,
                   WindowEvents& events)
    : WindowRules(application, events), background_color(description.BackgroundColor) {
  // A dialog frame with a close button: it cannot be resized and has no
  // minimise or maximise button and no icon in the caption bar.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU;
  const DWORD ex_style = WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME;
  RECT outer{0, 0, description.ClientWidth, description.ClientHeight};
  AdjustWindowRectEx(&outer, style, FALSE, ex_style);
  // At the stored position where the frame fits the work area of the monitor
  // that it is on, or nearest to; else moved the least distance that brings
  // it inside.
  ScreenRect frame{description.Left, description.Top, outer.right - outer.left,
                   outer.bottom - outer.top};
  const RECT wanted{frame.Left, frame.Top, frame.Left + frame.Width, frame.Top + frame.Height};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoA(MonitorFromRect(&wanted, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& work = monitor.rcWork;
    frame =
        MovedInside(frame, {work.left, work.top, work.right - work.left, work.bottom - work.top});
  }
  // The window stays hidden until shown. The application's window owns it,
  // so that it has no task-bar entry of its own.
  window = CreateWindowExA(ex_style, win32::kFormClass, description.Caption, style, frame.Left,
                           frame.Top, frame.Width, frame.Height, application.window, nullptr,
                           win32::Instance(), this);
  // A dialog's system menu keeps only Move and Close.
  HMENU menu = GetSystemMenu(window, FALSE);
  for (UINT command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) {
    DeleteMenu(menu, command, MF_BYCOMMAND);
  }
  // The labels and the fields in tab order, which is also the order of the
  // windows; each label just before the field it names.
  for (int i = 0; i < 2; ++i) {
    const LabelDescription& d = labels[i].description = description.Labels[i];
    labels[i].font.reset(win32::CreateFontFor(d.LabelFont));
    // The label takes exactly the size of its caption. SS_LEFT draws the
    // caption from the window's top left; SS_NOPREFIX keeps "&" as it is.
    const TextExtent extent = MeasureText(d.LabelFont, d.Caption);
    labels[i].window = CreateWindowExA(
        0, "STATIC", d.Caption, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, d.Left, d.Top,
        extent.Width, extent.Height, window, nullptr, win32::Instance(), nullptr);
    if (labels[i].window != nullptr) {
      SendMessageA(labels[i].window, WM_SETFONT, reinterpret_cast<WPARAM>(labels[i].font.get()),
                   FALSE);
    }
    win32::Field& field = fields[i];
    field.rules = this;
    field.index = i;
    field.description = description.Fields[i];
    field.fit = FieldFit(-field.description.EditFont.Height);
    field.font.reset(win32::CreateFontFor(field.description.EditFont));
    field.CreateWindowIn(window);
  }
}

Window::Impl::~Impl() { DestroyWindows(); }

void Window::Impl::DestroyWindows() {
  // Destroying the windows moves and clears the focus: nothing of that may
  // reach a handler. The window takes the fields' windows with it; it hears
  // of none of that.
  Close();
  if (window == nullptr) return;
  SetWindowLongPtrA(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
  window = nullptr;
}

void Window::Impl::SelectAll(int field) {
  if (fields[field].window != nullptr) SendMessageA(fields[field].window, EM_SETSEL, 0, -1);
}

void Window::Impl::FocusActiveField() const {
  HWND field = fields[FieldToFocus()].window;
  if (field != nullptr && GetFocus() != field) SetFocus(field);
}

void Window::Impl::Show(int show) {
  MarkShown();
  ShowWindow(window, show);
  SetForegroundWindow(window);
}

win32::Field* Window::Impl::FieldOf(HWND child) {
  for (win32::Field& field : fields) {
    if (child != nullptr && field.window == child) return &field;
  }
  return nullptr;
}

Window::Window(Application& application, const WindowDescription& description, WindowEvents& events)
    : impl_(std::make_unique<Impl>(ImplOf(application), description, events)) {}

Window::~Window() = default;

std::string Window::Text(int field) const { return impl_->fields[field].Text(); }

void Window::SetText(int field, std::string_view text) {
  win32::Field& target = impl_->fields[field];
  const std::string said =
      impl_->Announcement(field, target.Text(), text, impl_->labels[field].description.Caption);
  target.SetText(text);
  // A screen reader says said without the focus moving from the other field.
  if (said.empty() || impl_->fields[1 - field].window == nullptr) return;
  HWND source = impl_->fields[1 - field].window;
  const std::wstring wide = win32::Widen(said);
  if (win32::RaiseNotification(source, wide)) return;
  // MSAA screen readers speak a change of the focused field's description:
  // the field with the focus is described by the announcement, and the field
  // it speaks of no longer carries an older one.
  if (IAccPropServices* service = win32::AnnotationService()) {
    service->SetHwndPropStr(source, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_DESCRIPTION,
                            wide.c_str());
    if (target.window != nullptr) {
      MSAAPROPID description = PROPID_ACC_DESCRIPTION;
      service->ClearHwndProps(target.window, OBJID_CLIENT, CHILDID_SELF, &description, 1);
    }
  }
  NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, source, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace toolkit
