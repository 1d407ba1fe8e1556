// Application on Win32: the zero-size owner window with the task-bar entry,
// the message loop, the end request, the end of the session, the error box
// and the notices of changed regional settings.
#include <exception>
#include <string>

#include "number_text/number_text.h"
#include "toolkit/win32/win32_backend.h"

namespace toolkit {
namespace win32 {
namespace {

constexpr char kApplicationClass[] = "MmmilApplication";

Application* g_application = nullptr;

// The program file's path, as the system knows it.
std::string ProgramPath() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return "mmmil.exe";
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// The launcher's show request for the first window.
int LauncherShowRequest() {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWNORMAL;
}

// The user's regional settings may have changed: take the user's current
// defaults for this thread and read the separator again. The fields keep
// their texts.
void ReReadRegionalSettings() {
  SetThreadLocale(LOCALE_USER_DEFAULT);
  number_text::RefreshDecimalSeparator();
}

void ShowMainForm(Application& application) {
  Form* form = application.MainForm();
  if (form == nullptr) return;
  Form::Impl& impl = form->impl();
  // Shown again as it was, or for the first time (after a minimised start).
  const int show = impl.components_created ? SW_SHOW : SW_SHOWNORMAL;
  impl.CreateComponents();
  ShowWindow(impl.window, show);
  SetForegroundWindow(impl.window);
}

LRESULT ApplicationMessage(Application& application, HWND window, UINT message, WPARAM wparam,
                           LPARAM lparam) {
  Application::Impl& impl = application.impl();
  if (message == impl.taskbar_created && impl.taskbar_created != 0) {
    ReReadRegionalSettings();
    return DefWindowProcA(window, message, wparam, lparam);
  }
  switch (message) {
    case WM_SETTINGCHANGE:
      ReReadRegionalSettings();
      return 0;
    case WM_QUERYENDSESSION:
      // Nothing to save: agree at once.
      return TRUE;
    case WM_ENDSESSION:
      if (wparam != FALSE) {
        // The session ends: the system ends the process once this returns, so
        // end in order here, without any handler, with exit code 0.
        impl.loop_ended = true;
        while (Form* form = application.MainForm()) application.FreeForm(*form);
        ExitProcess(0);
      }
      return 0;
    case WM_CLOSE:
      // Close in the task-bar entry's menu.
      if (Form* form = application.MainForm()) {
        form->Close();
      } else {
        application.Terminate();
      }
      return 0;
    case WM_SYSCOMMAND:
      switch (wparam & 0xFFF0) {
        case SC_MINIMIZE:
          // Minimising the task-bar entry hides the window.
          if (Form* form = application.MainForm()) ShowWindow(form->impl().window, SW_HIDE);
          return DefWindowProcA(window, message, wparam, lparam);
        case SC_RESTORE: {
          const LRESULT result = DefWindowProcA(window, message, wparam, lparam);
          ShowMainForm(application);
          return result;
        }
        default:
          break;
      }
      break;
    case WM_SETFOCUS:
      // Activating the task-bar entry activates the window.
      if (Form* form = application.MainForm()) {
        if (IsWindowVisible(form->impl().window)) SetFocus(form->impl().window);
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Application* application = g_application;
  if (application == nullptr || application->impl().window != window) {
    return DefWindowProcA(window, message, wparam, lparam);
  }
  try {
    return ApplicationMessage(*application, window, message, wparam, lparam);
  } catch (...) {
    application->HandleException(std::current_exception());
    return 0;
  }
}

HWND CreateApplicationWindow(const std::string& title) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = ApplicationProc;
  window_class.hInstance = Instance();
  window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  window_class.lpszClassName = kApplicationClass;
  RegisterClassA(&window_class);
  const int left = GetSystemMetrics(SM_CXSCREEN) / 2;
  const int top = GetSystemMetrics(SM_CYSCREEN) / 2;
  HWND window =
      CreateWindowExA(0, kApplicationClass, title.c_str(),
                      WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, left,
                      top, 0, 0, nullptr, nullptr, Instance(), nullptr);
  // The task-bar entry's menu: Restore, Minimize and Close.
  HMENU menu = GetSystemMenu(window, FALSE);
  for (UINT command : {SC_MOVE, SC_SIZE, SC_MAXIMIZE}) DeleteMenu(menu, command, MF_BYCOMMAND);
  return window;
}

}  // namespace

bool PreTranslate(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_TAB) return false;
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
  // The fields are Unicode windows: the A form would give a thunk, not the
  // procedure.
  if (GetWindowLongPtrW(message.hwnd, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(EditProc)) {
    return false;
  }
  auto* edit = reinterpret_cast<Edit::Impl*>(GetWindowLongPtrA(message.hwnd, GWLP_USERDATA));
  if (edit == nullptr) return false;
  // Tab and Shift+Tab move the focus; they reach neither the window's key
  // preview nor the field, and make no character.
  edit->owner->impl().SelectNext(edit->self, GetKeyState(VK_SHIFT) >= 0);
  return true;
}

}  // namespace win32

Application::Application(int /*argc*/, char** /*argv*/) : impl_(std::make_unique<Impl>()) {
  impl_->self = this;
  win32::g_application = this;
  // The layout is scaled by the program itself, at the screen's real
  // resolution.
  SetProcessDPIAware();
  impl_->title = ApplicationTitle(win32::ProgramPath());
  impl_->show_request = win32::LauncherShowRequest();
  impl_->taskbar_created = RegisterWindowMessageA("TaskbarCreated");
  number_text::RefreshDecimalSeparator();
  win32::RegisterFormClass();
  impl_->window = win32::CreateApplicationWindow(impl_->title);
}

Application::~Application() {
  impl_->loop_ended = true;
  while (!forms_.empty()) forms_.pop_back();
  if (impl_->window != nullptr) DestroyWindow(impl_->window);
  win32::g_application = nullptr;
}

void Application::Initialize() {
  HINSTANCE instance = win32::Instance();
  impl_->icon =
      static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                    GetSystemMetrics(SM_CYICON), LR_SHARED));
  impl_->small_icon =
      static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                    GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  if (impl_->icon == nullptr) return;
  SendMessageA(impl_->window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(impl_->icon));
  SendMessageA(impl_->window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(impl_->small_icon));
}

int Application::Run() {
  if (!impl_->terminated) {
    Form* form = main_form_;
    // The entry in the task bar first, then the window as the launcher asks:
    // maximised; minimised without activation, showing only the minimised
    // task-bar entry until the user restores it; otherwise normal.
    if (form != nullptr && impl_->show_request == SW_SHOWMINNOACTIVE) {
      ShowWindow(impl_->window, SW_SHOWMINNOACTIVE);
    } else {
      ShowWindow(impl_->window, SW_SHOWNA);
      if (form != nullptr) {
        Form::Impl& form_impl = form->impl();
        form_impl.CreateComponents();
        ShowWindow(form_impl.window,
                   impl_->show_request == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
        SetForegroundWindow(form_impl.window);
      }
    }
    impl_->running = true;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      if (win32::PreTranslate(message)) continue;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    impl_->running = false;
  }
  impl_->loop_ended = true;
  while (!forms_.empty()) forms_.pop_back();
  main_form_ = nullptr;
  return 0;
}

void Application::Terminate() {
  if (impl_->terminated) return;
  impl_->terminated = true;
  // WM_QUIT: the loop ends when it takes it, after what is already waiting.
  PostQuitMessage(0);
}

bool Application::Terminated() const { return impl_->terminated; }

bool Application::HandlersClosed() const { return impl_->loop_ended; }

const std::string& Application::Title() const { return impl_->title; }

void Application::ShowException(std::string_view message) {
  if (impl_->loop_ended) return;
  HWND owner = GetActiveWindow();
  if (owner == nullptr && main_form_ != nullptr) owner = main_form_->impl().window;
  if (owner == nullptr) owner = impl_->window;
  const std::string text = ErrorBoxText(message);
  MessageBoxA(owner, text.c_str(), impl_->title.c_str(), MB_OK | MB_ICONERROR);
}

void Application::ProcessMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Left for the loop of Run.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    if (win32::PreTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace toolkit
