/*
 * Gives tests a way to the backend objects behind a Window or Application. All helpers but the
 * caption bar one go through ImplOf, and none keeps state of its own.
 */
#include "toolkit/qt/testing.h"

#include "toolkit/qt/qt_backend.h"

namespace toolkit::testing {

QWidget* WidgetOf(const Window& window) { return ImplOf(window).form.get(); }

// The number is used directly as an index, so ActiveField's -1 must not be passed on.
QLineEdit* FieldWidget(const Window& window, int field) { return ImplOf(window).fields[field]; }

QLabel* LabelWidget(const Window& window, int label) { return ImplOf(window).labels[label]; }

void Show(Window& window) { ImplOf(window).Show(); }

int ActiveField(const Window& window) { return ImplOf(window).ActiveField(); }

// Only the address is stored, in place of the previous receiver: observer must outlive its use by
// the window, and must hand events on if the form is still to react.
void Observe(Window& window, WindowEvents& observer) { ImplOf(window).events = &observer; }

bool EndRequested(const Application& application) { return ImplOf(application).EndRequested(); }

bool HandlersClosed(const Application& application) { return ImplOf(application).HandlersClosed(); }

void ForgetEndRequest(Application& application) { ImplOf(application).ForgetEndRequest(); }

QWidget* MakeCaptionBar(QWidget* form) { return qt::AddCaptionBar(form); }

}  // namespace toolkit::testing
