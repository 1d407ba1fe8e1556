/*
 * Reaches through ImplOf into the backend's own state, so that tests can read its handles and
 * flags and deliver messages without entering Application::Run.
 */
#include "testing.h"

#include "toolkit/win32/win32_backend.h"

namespace toolkit::testing {

HWND WindowOf(const Application& application) { return ImplOf(application).window; }

HWND WindowOf(const Window& window) { return ImplOf(window).window; }

HWND FieldWindow(const Window& window, int field) { return ImplOf(window).fields[field].window; }

HWND ToolTipOf(const Window& window, int field) { return ImplOf(window).fields[field].tooltip; }

void Show(Window& window) { ImplOf(window).Show(SW_SHOWNORMAL); }

int ActiveField(const Window& window) { return ImplOf(window).ActiveField(); }

// Replaces the previous receiver and keeps only the address, so observer must live as long as
// events may still arrive.
void Observe(Window& window, WindowEvents& observer) { ImplOf(window).events = &observer; }

bool EndRequested(const Application& application) { return ImplOf(application).EndRequested(); }

bool HandlersClosed(const Application& application) { return ImplOf(application).HandlersClosed(); }

void ProcessMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The end request is left for the loop of Application::Run.
      PostQuitMessage(static_cast<int>(message.wParam));
      // Going on would fetch the quit message just posted again, and the loop would never end.
      return;
    }
    // A true result means the message is already dealt with, so it is neither translated nor
    // dispatched.
    if (win32::PreTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace toolkit::testing
