// What the tests of the Win32 backend may see beyond the toolkit's interface:
// the windows behind the application, a form and a field. Library
// toolkit_testing; never part of the program.
#pragma once

#include <windows.h>

#include "toolkit/toolkit.h"

namespace toolkit::testing {

// The application's zero-size window, which receives the system's notices.
HWND WindowOf(const Application& application);
HWND WindowOf(const Form& form);
// Null before the form is first shown.
HWND WindowOf(const Edit& edit);
// The tooltip control of the field's window (null until its text first does
// not fit); the field is its tool only while its text does not fit.
HWND ToolTipOf(const Edit& edit);

}  // namespace toolkit::testing
