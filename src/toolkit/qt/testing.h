// What the tests of the Qt backend may see beyond the toolkit's interface:
// the widgets behind a form and a field, and a way to take back an end
// request between two tests of one process. Library toolkit_testing; never
// part of the program.
#pragma once

#include "toolkit/toolkit.h"

class QLabel;
class QLineEdit;
class QWidget;

namespace toolkit::testing {

QWidget* WidgetOf(const Form& form);
QLineEdit* WidgetOf(const Edit& edit);
QLabel* WidgetOf(const Label& label);
// Forgets an end request that no loop has taken (Terminated() is false again),
// so that the next test starts as the program does.
void ForgetEndRequest(Application& application);

}  // namespace toolkit::testing
