// What the tests of the Qt backend may see beyond the toolkit's interface:
// the widgets behind the window, the window's focused field, its events, and
// the end request. Library toolkit_testing; never part of the program.
#pragma once

#include "toolkit/window.h"

class QLabel;
class QLineEdit;
class QWidget;

namespace toolkit::testing {

QWidget* WidgetOf(const Window& window);
QLineEdit* FieldWidget(const Window& window, int field);
QLabel* LabelWidget(const Window& window, int label);
// Shows the window and activates it, as Run does at the start.
void Show(Window& window);
// The field that has the window's focus (kept while the window is inactive),
// -1 before the first activation.
int ActiveField(const Window& window);
// Sends the window's events to observer from now on.
void Observe(Window& window, WindowEvents& observer);
// Whether the end has been requested (Terminate) and not yet forgotten.
bool EndRequested(const Application& application);
// True once the loop has taken the end request: no handler runs after that.
bool HandlersClosed(const Application& application);
// Forgets an end request that no loop has taken, so that the next test
// starts as the program does.
void ForgetEndRequest(Application& application);
// The caption bar that the window draws itself on Wayland where the
// compositor draws no frame, made across the top of form.
QWidget* MakeCaptionBar(QWidget* form);

}  // namespace toolkit::testing
