// Colours of the toolkit on Qt widgets that follow the user's colour scheme.
#include <QEvent>
#include <QObject>
#include <QPalette>
#include <utility>

#include "toolkit/qt/qt_backend.h"

namespace toolkit::qt {
namespace {

// Gives a widget's palette roles their colours, and gives them again on
// each change of the application's palette: a system colour is the colour
// of the palette in use, which a switch between a light and a dark theme
// replaces while the program runs. A child of the widget, it goes with it.
class SystemColorFollower : public QObject {
 public:
  SystemColorFollower(QWidget& widget, std::vector<RoleColor> colors)
      : QObject(&widget), widget_(widget), colors_(std::move(colors)) {
    Apply();
    widget.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A window hears of the new application palette itself; a widget inside
    // it only of its own palette's change, which the window's passes on.
    // The colours are set where they differ, and setPalette repaints; the
    // change that this setting raises in turn finds nothing to set.
    const QEvent::Type type = event->type();
    if (watched == &widget_ &&
        (type == QEvent::ApplicationPaletteChange || type == QEvent::PaletteChange)) {
      Apply();
    }
    return false;
  }

 private:
  void Apply() {
    QPalette palette = widget_.palette();
    bool changed = false;
    for (const RoleColor& entry : colors_) {
      const QColor color = ToQColor(entry.color);
      if (palette.color(entry.role) == color && palette.isBrushSet(QPalette::Active, entry.role)) {
        continue;
      }
      palette.setColor(entry.role, color);
      changed = true;
    }
    if (changed) widget_.setPalette(palette);
  }

  QWidget& widget_;
  std::vector<RoleColor> colors_;
};

}  // namespace

void FollowColors(QWidget& widget, std::vector<RoleColor> colors) {
  new SystemColorFollower(widget, std::move(colors));
}

}  // namespace toolkit::qt
