// Application on Win32: the zero-size owner window with the task-bar entry,
// the message loop, the end request, the end of the session, the error box,
// the icon and the notices of changed regional settings.
#include <string>
#include <utility>

#include "toolkit/rules.h"
#include "toolkit/win32/win32_backend.h"

namespace toolkit {
namespace win32 {
namespace {

constexpr char kApplicationClass[] = "MmmilApplication";

Application::Impl* g_application = nullptr;

// The program file's path, as the system knows it; a longer one than fits
// the buffer is cut, so the buffer grows until it fits.
std::string ProgramPath() {
  std::string path(MAX_PATH, '\0');
  DWORD length = 0;
  while ((length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
         path.size()) {
    path.resize(path.size() * 2);
  }
  path.resize(length);
  return length == 0 ? "mmmil.exe" : path;
}

// The main window, while it exists.
Window::Impl* MainWindow(const Application::Impl& application) {
  return static_cast<Window::Impl*>(application.open_window);
}

LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  Application::Impl* const application = g_application;
  if (application == nullptr || application->window != window) {
    return DefWindowProcA(window, message, wparam, lparam);
  }
  Window::Impl* const main = MainWindow(*application);
  if (message == WM_SETTINGCHANGE || (message == application->taskbar_created && message != 0)) {
    // The user's regional settings may have changed: the user's current
    // defaults for this thread, so that UserDecimalSymbol reads them, and
    // the notice passed on.
    SetThreadLocale(LOCALE_USER_DEFAULT);
    if (main != nullptr) main->Deliver(&WindowEvents::RegionalSettingsChanged);
    return message == WM_SETTINGCHANGE ? 0 : DefWindowProcA(window, message, wparam, lparam);
  }
  switch (message) {
    case WM_QUERYENDSESSION:
      // Nothing needs saving, so the program agrees at once.
      return TRUE;
    case WM_ENDSESSION:
      if (wparam != FALSE) {
        // The session ends: the system ends the process once this returns, so
        // end in order here, without any handler, with exit code 0.
        application->EndSession();
        ExitProcess(0);
      }
      return 0;
    case WM_CLOSE:
      // Close in the task-bar entry's menu closes the window: the end.
      application->Terminate();
      return 0;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_MINIMIZE) {
        // Minimising the task-bar entry hides the window.
        if (main != nullptr) ShowWindow(main->window, SW_HIDE);
      } else if ((wparam & 0xFFF0) == SC_RESTORE) {
        const LRESULT result = DefWindowProcA(window, message, wparam, lparam);
        // The window again as it was, or for the first time (after a
        // minimised start).
        if (main != nullptr) main->Show(main->Shown() ? SW_SHOW : SW_SHOWNORMAL);
        return result;
      }
      break;
    case WM_SETFOCUS:
      // Activating the task-bar entry activates the window.
      if (main != nullptr && IsWindowVisible(main->window)) SetFocus(main->window);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

bool PreTranslate(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_TAB) return false;
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
  // A field is known by its window, whatever procedures (the tooltip's) stand
  // in front of its own.
  Window::Impl* main = g_application != nullptr ? MainWindow(*g_application) : nullptr;
  const Field* field = main != nullptr ? main->FieldOf(message.hwnd) : nullptr;
  if (field == nullptr) return false;
  // Tab and Shift+Tab move the focus; they reach neither the window's key
  // preview nor the field, and make no character. With two fields, either
  // goes to the other one.
  if (HWND next = main->fields[1 - field->index].window) SetFocus(next);
  return true;
}

}  // namespace win32

Application::Application(int /*argc*/, char** /*argv*/, std::string_view /*desktop_entry*/)
    : impl_(std::make_unique<Impl>(ApplicationTitle(win32::ProgramPath()))) {}

Application::~Application() = default;

int Application::Run() {
  if (impl_->StartLoop()) {
    // WM_QUIT, which PostEndRequest queues, ends it.
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      if (win32::PreTranslate(message)) continue;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  return impl_->EndLoop();
}

void Application::Terminate() { impl_->Terminate(); }

Application::Impl::Impl(std::string title) : LoopRules(std::move(title)) {
  win32::g_application = this;
  // The program's manifest declares it aware of the system's DPI: the layout
  // is scaled by the program itself, at the screen's real resolution.
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  if ((startup.dwFlags & STARTF_USESHOWWINDOW) != 0) show_request = startup.wShowWindow;
  taskbar_created = RegisterWindowMessageA("TaskbarCreated");
  win32::RegisterFormClass();
  win32::RegisterWindowClass(win32::kApplicationClass, win32::ApplicationProc);
  window = CreateWindowExA(0, win32::kApplicationClass, Title().c_str(),
                           WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                           GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0,
                           0, nullptr, nullptr, win32::Instance(), nullptr);
  // The task-bar entry's menu keeps only Restore, Minimize and Close.
  HMENU menu = GetSystemMenu(window, FALSE);
  for (UINT command : {SC_MOVE, SC_SIZE, SC_MAXIMIZE}) DeleteMenu(menu, command, MF_BYCOMMAND);

  const auto icon = [](int size_x, int size_y) {
    return reinterpret_cast<LPARAM>(LoadImageA(win32::Instance(), "MAINICON", IMAGE_ICON,
                                               GetSystemMetrics(size_x), GetSystemMetrics(size_y),
                                               LR_SHARED));
  };
  if (const LPARAM big = icon(SM_CXICON, SM_CYICON)) {
    SendMessageA(window, WM_SETICON, ICON_BIG, big);
    SendMessageA(window, WM_SETICON, ICON_SMALL, icon(SM_CXSMICON, SM_CYSMICON));
  }
}

// After the window is gone.
Application::Impl::~Impl() {
  CloseHandlers();
  if (window != nullptr) DestroyWindow(window);
  win32::g_application = nullptr;
}

void Application::Impl::EndSession() {
  // No handler runs from now on; the window goes without a word to it.
  CloseHandlers();
  if (Window::Impl* main = win32::MainWindow(*this)) main->DestroyWindows();
}

void Application::Impl::ShowWindowAtStart() {
  // The task-bar entry is shown first, then the window as the launcher asks:
  // maximised; minimised without activation, which shows only the minimised
  // task-bar entry until the user restores it; otherwise normal.
  if (show_request == SW_SHOWMINNOACTIVE) {
    ShowWindow(window, SW_SHOWMINNOACTIVE);
    return;
  }
  ShowWindow(window, SW_SHOWNA);
  win32::MainWindow(*this)->Show(show_request == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED
                                                                  : SW_SHOWNORMAL);
}

void Application::Impl::PostEndRequest() {
  // The loop ends when it takes WM_QUIT, after the messages already waiting.
  PostQuitMessage(0);
}

void Application::Impl::ShowErrorBox(const std::string& text) {
  const Window::Impl* const main = win32::MainWindow(*this);
  HWND owner = GetActiveWindow();
  if (owner == nullptr && main != nullptr) owner = main->window;
  MessageBoxA(owner != nullptr ? owner : window, text.c_str(), Title().c_str(),
              MB_OK | MB_ICONERROR);
}

}  // namespace toolkit
