// Application on Win32: the zero-size owner window with the task-bar entry,
// the message loop, the end request, the end of the session, the error box
// and the notices of changed regional settings.
#include <string>

#include "toolkit/rules.h"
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
// defaults for this thread, so that UserDecimalSymbol reads them, and pass
// the notice on.
void ReReadRegionalSettings(Application& application) {
  SetThreadLocale(LOCALE_USER_DEFAULT);
  application.CallHandler(application.OnRegionalSettingsChange);
}

// Shows the main form again as it was, or for the first time (after a
// minimised start).
void RestoreMainForm(Application& application) {
  Form* form = application.MainForm();
  if (form == nullptr) return;
  Backend::FormImpl& impl = Backend::Of(*form);
  const int show = impl.components_created ? SW_SHOW : SW_SHOWNORMAL;
  impl.CreateComponents();
  ShowWindow(impl.window, show);
  SetForegroundWindow(impl.window);
}

LRESULT ApplicationMessage(Application& application, HWND window, UINT message, WPARAM wparam,
                           LPARAM lparam) {
  const Backend::ApplicationImpl& impl = Backend::Of(application);
  if (message == impl.taskbar_created && impl.taskbar_created != 0) {
    ReReadRegionalSettings(application);
    return DefWindowProcA(window, message, wparam, lparam);
  }
  switch (message) {
    case WM_SETTINGCHANGE:
      ReReadRegionalSettings(application);
      return 0;
    case WM_QUERYENDSESSION:
      // Nothing needs saving, so the program agrees at once.
      return TRUE;
    case WM_ENDSESSION:
      if (wparam != FALSE) {
        // The session ends: the system ends the process once this returns, so
        // end in order here, without any handler, with exit code 0.
        Backend::EndSession(application);
        ExitProcess(0);
      }
      return 0;
    case WM_CLOSE:
      // Close in the task-bar entry's menu closes the main form.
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
          if (Form* form = application.MainForm()) ShowWindow(Backend::Of(*form).window, SW_HIDE);
          return DefWindowProcA(window, message, wparam, lparam);
        case SC_RESTORE: {
          const LRESULT result = DefWindowProcA(window, message, wparam, lparam);
          RestoreMainForm(application);
          return result;
        }
        default:
          break;
      }
      break;
    case WM_SETFOCUS:
      // Activating the task-bar entry activates the window.
      if (Form* form = application.MainForm()) {
        HWND form_window = Backend::Of(*form).window;
        if (IsWindowVisible(form_window)) SetFocus(form_window);
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Application* application = g_application;
  if (application == nullptr || Backend::Of(*application).window != window) {
    return DefWindowProcA(window, message, wparam, lparam);
  }
  return Guarded(*application,
                 [&] { return ApplicationMessage(*application, window, message, wparam, lparam); });
}

HWND CreateApplicationWindow(const std::string& title) {
  RegisterWindowClass(kApplicationClass, ApplicationProc);
  const int left = GetSystemMetrics(SM_CXSCREEN) / 2;
  const int top = GetSystemMetrics(SM_CYSCREEN) / 2;
  HWND window =
      CreateWindowExA(0, kApplicationClass, title.c_str(),
                      WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, left,
                      top, 0, 0, nullptr, nullptr, Instance(), nullptr);
  // The task-bar entry's menu keeps only Restore, Minimize and Close.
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
  auto* edit = reinterpret_cast<Backend::EditImpl*>(GetWindowLongPtrA(message.hwnd, GWLP_USERDATA));
  if (edit == nullptr) return false;
  // Tab and Shift+Tab move the focus; they reach neither the window's key
  // preview nor the field, and make no character.
  Backend::Of(Backend::Owner(*edit->self)).SelectNext(edit->self, GetKeyState(VK_SHIFT) >= 0);
  return true;
}

}  // namespace win32

Application::Application(int /*argc*/, char** /*argv*/) : impl_(std::make_unique<Impl>()) {
  win32::g_application = this;
  // The program's manifest declares it aware of the system's DPI: the layout
  // is scaled by the program itself, at the screen's real resolution.
  title_ = ApplicationTitle(win32::ProgramPath());
  impl_->show_request = win32::LauncherShowRequest();
  impl_->taskbar_created = RegisterWindowMessageA("TaskbarCreated");
  win32::RegisterFormClass();
  impl_->window = win32::CreateApplicationWindow(title_);
}

Application::~Application() { DestroyForms(); }

// After the forms are gone (Application's destructor).
Application::Impl::~Impl() {
  if (window != nullptr) DestroyWindow(window);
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

void Application::ShowMainFormAtStart() {
  // The task-bar entry is shown first, then the window as the launcher asks:
  // maximised; minimised without activation, which shows only the minimised
  // task-bar entry until the user restores it; otherwise normal.
  if (main_form_ != nullptr && impl_->show_request == SW_SHOWMINNOACTIVE) {
    ShowWindow(impl_->window, SW_SHOWMINNOACTIVE);
    return;
  }
  ShowWindow(impl_->window, SW_SHOWNA);
  if (main_form_ == nullptr) return;
  Backend::FormImpl& form = Backend::Of(*main_form_);
  form.CreateComponents();
  ShowWindow(form.window,
             impl_->show_request == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  SetForegroundWindow(form.window);
}

void Application::RunLoop() {
  // WM_QUIT, which PostEndRequest queues, ends it.
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (win32::PreTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void Application::PostEndRequest() {
  // The loop ends when it takes WM_QUIT, after the messages already waiting.
  PostQuitMessage(0);
}

void Application::ShowErrorBox(const std::string& text) {
  HWND owner = GetActiveWindow();
  if (owner == nullptr && main_form_ != nullptr) owner = Backend::Of(*main_form_).window;
  if (owner == nullptr) owner = impl_->window;
  MessageBoxA(owner, text.c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
}

void Application::ProcessMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The end request is left for the loop of Run.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    if (win32::PreTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace toolkit
