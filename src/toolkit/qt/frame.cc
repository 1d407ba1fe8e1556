// The window's frame on Wayland: whether the compositor draws it, and the
// caption bar that the window draws itself where it does not.
#include <qdrawutil.h>
#include <wayland-client.h>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <cstring>

#include "toolkit/qt/qt_backend.h"

namespace toolkit::qt {
namespace {

// The dialog frame's colours: the active and the inactive caption, their
// texts, and the close button's face, edges and glyph.
const QColor kActiveCaption(0, 0, 128);
const QColor kInactiveCaption(128, 128, 128);
const QColor kActiveCaptionText(255, 255, 255);
const QColor kInactiveCaptionText(192, 192, 192);
const QColor kButtonFace(192, 192, 192);
const QColor kButtonHighlight(255, 255, 255);
const QColor kButtonLight(223, 223, 223);
const QColor kButtonShadow(128, 128, 128);
const QColor kButtonDarkShadow(0, 0, 0);

// The close button's size and distance from the bar's top and right edge.
constexpr int kButtonWidth = 16;
constexpr int kButtonHeight = 14;
constexpr int kButtonMargin = 2;
// Where the close button starts in a bar width pixels wide.
constexpr int CloseButtonLeft(int width) { return width - kButtonMargin - kButtonWidth; }
// The caption's distance from the bar's left edge, and from the button.
constexpr int kCaptionMargin = 3;

void OnGlobal(void* data, wl_registry* /*registry*/, std::uint32_t /*name*/, const char* interface,
              std::uint32_t /*version*/) {
  if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) *static_cast<bool*>(data) = true;
}

void OnGlobalRemove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

// The close button: a raised three-dimensional face with a cross.
class CloseButton : public QAbstractButton {
 public:
  explicit CloseButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Close"));
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    const bool down = isDown();
    // The outer and the inner edge, each lit at its top left: raised, or
    // sunken while pressed.
    QPalette edges;
    edges.setColor(QPalette::Light, kButtonHighlight);
    edges.setColor(QPalette::Button, kButtonLight);
    edges.setColor(QPalette::Dark, kButtonShadow);
    edges.setColor(QPalette::Shadow, kButtonDarkShadow);
    const QBrush face(kButtonFace);
    qDrawWinButton(&painter, rect(), edges, down, &face);
    // The cross, two pixels thick, 8 by 7 pixels in the middle of the face.
    const int shift = down ? 1 : 0;
    const int left = (width() - 8) / 2 + shift;
    const int top = (height() - 7) / 2 + shift;
    painter.setPen(kButtonDarkShadow);
    for (int i = 0; i < 7; ++i) {
      painter.drawLine(left + i, top + i, left + i + 1, top + i);
      painter.drawLine(left + 6 - i, top + i, left + 7 - i, top + i);
    }
  }
};

// The caption bar: the caption, cut at its end with an ellipsis when too
// long, left of the close button. Dragging it moves the window; a double
// click leaves it as it is.
class CaptionBar : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    const bool active = window()->isActiveWindow();
    painter.fillRect(rect(), active ? kActiveCaption : kInactiveCaption);
    painter.setPen(active ? kActiveCaptionText : kInactiveCaptionText);
    const QRect text_box(kCaptionMargin, 0, CloseButtonLeft(width()) - 2 * kCaptionMargin,
                         height());
    const QString caption =
        fontMetrics().elidedText(window()->windowTitle(), Qt::ElideRight, text_box.width());
    painter.drawText(text_box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
  }

  void mousePressEvent(QMouseEvent* event) override {
    // The compositor moves the window while the bar is dragged.
    if (event->button() == Qt::LeftButton && window()->windowHandle() != nullptr) {
      window()->windowHandle()->startSystemMove();
    }
    event->accept();
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override {
    event->accept();  // a dialog frame keeps its size
  }

  bool event(QEvent* event) override {
    // The window passes its activation and deactivation on to its children.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
      update();
    }
    return QWidget::event(event);
  }
};

}  // namespace

bool CompositorDrawsFrames() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return false;
  bool offered = false;
  static const wl_registry_listener listener = {OnGlobal, OnGlobalRemove};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, &offered);
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return answered && offered;
}

QWidget* AddCaptionBar(QWidget* form) {
  auto* bar = new CaptionBar(form);
  QFont caption_font = ToQFont(Font{"MS Sans Serif", -11, Charset::Default, clWindowText});
  caption_font.setBold(true);
  bar->setFont(caption_font);
  bar->setGeometry(0, 0, form->width(), kCaptionBarHeight);
  auto* close = new CloseButton(bar);
  close->setGeometry(CloseButtonLeft(bar->width()), kButtonMargin, kButtonWidth, kButtonHeight);
  QObject::connect(close, &QAbstractButton::clicked, form, &QWidget::close);
  return bar;
}

}  // namespace toolkit::qt
