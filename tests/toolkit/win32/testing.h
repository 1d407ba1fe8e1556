// What the tests of the Win32 backend may see beyond the toolkit's interface:
// the windows behind the application and the window, the window's focused
// field, its events, the end request and the delivery of waiting messages.
// Built into the backend's tests only, never into the program.
#pragma once

#include <windows.h>

#include "toolkit/window.h"

namespace toolkit::testing {

// The application's zero-size window, which receives the system's notices.
HWND WindowOf(const Application& application);
HWND WindowOf(const Window& window);
// Null once the window is destroyed.
HWND FieldWindow(const Window& window, int field);
// The tooltip control of the field's window (null until its text is first
// cut); the field is its tool only while its text is cut, too wide for the
// field even at the smallest size of its font.
HWND ToolTipOf(const Window& window, int field);
// Shows the window and activates it, as Run does at the start.
void Show(Window& window);
// The field that has the window's focus, -1 before the first activation.
int ActiveField(const Window& window);
// Sends the window's events to observer from now on.
void Observe(Window& window, WindowEvents& observer);
// Whether the end has been requested (Terminate).
bool EndRequested(const Application& application);
// True once the loop has taken the end request: no handler runs after that.
bool HandlersClosed(const Application& application);
// Delivers the messages that are waiting, as the loop does, and returns; an
// end request is left for the loop.
void ProcessMessages();

}  // namespace toolkit::testing
