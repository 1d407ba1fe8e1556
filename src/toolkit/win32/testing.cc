/*
 * Each lookup goes through Backend::Of to the implementation object and returns the handle held
 * there at that moment, null included.
 */
#include "toolkit/win32/testing.h"

#include "toolkit/win32/win32_backend.h"

namespace toolkit::testing {

HWND WindowOf(const Application& application) { return Backend::Of(application).window; }

HWND WindowOf(const Form& form) { return Backend::Of(form).window; }

HWND WindowOf(const Edit& edit) { return Backend::Of(edit).window; }

HWND ToolTipOf(const Edit& edit) { return Backend::Of(edit).tooltip; }

}  // namespace toolkit::testing
