/*
 * Each function goes through Backend, which as a friend of the components reaches their private
 * state.
 */
#include "toolkit/qt/testing.h"

#include "toolkit/qt/qt_backend.h"

namespace toolkit::testing {

// Only borrowed: the form's inner state keeps ownership of the widget.
QWidget* WidgetOf(const Form& form) { return Backend::Of(form).widget.get(); }

QLineEdit* WidgetOf(const Edit& edit) { return Backend::Of(edit).widget; }

QLabel* WidgetOf(const Label& label) { return Backend::Of(label).widget; }

void ForgetEndRequest(Application& application) { Backend::ForgetEndRequest(application); }

}  // namespace toolkit::testing
