// What assistive technology (screen readers, through AT-SPI on Linux) reads
// of the form: the window as a dialog named by its caption, each field named
// by the label that names it.
#include <QAccessible>
#include <QAccessibleWidget>

#include "toolkit/qt/qt_backend.h"

namespace toolkit {
namespace qt {
namespace {

// Qt presents a plain top-level QWidget as a "filler" without a role of its
// own; the form's window is a dialog (its frame is one), named by its caption.
QAccessibleInterface* FormAccessible(const QString& /*class_name*/, QObject* object) {
  auto* form = dynamic_cast<FormWidget*>(object);
  if (form == nullptr) return nullptr;
  return new QAccessibleWidget(form, QAccessible::Dialog);
}

}  // namespace

void InstallAccessibleRoles() {
  static const bool installed = [] {
    QAccessible::installFactory(FormAccessible);
    return true;
  }();
  (void)installed;
}

}  // namespace qt

void Label::NameFocusControl() {
  // A label's buddy is the field it names: Qt reads the buddy's name from
  // the label's text and reports the labelled-by relation, both ways.
  impl_->widget->setBuddy(Backend::Of(*focus_control_).widget);
}

}  // namespace toolkit
