// The window on Qt 6: the top-level widget with its dialog frame, the labels
// and the fields made from the description, what assistive technology
// (screen readers, through AT-SPI) reads of them, and the description's
// fonts and colours in Qt's terms.
#include <xcb/xproto.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <cmath>

#include "toolkit/qt/qt_backend.h"

namespace toolkit {
namespace qt {
namespace {

// The window's top-level widget: its close and its destruction by another X
// client end the application; a request to maximise it or make it full
// screen is turned down.
class FormWidget : public QWidget {
 public:
  explicit FormWidget(WindowRules& rules) : rules_(rules) {}

 protected:
  void showEvent(QShowEvent* event) override {
    // The program's show (the window system's own are spontaneous) waits for
    // the window's first exposure.
    if (!event->spontaneous()) windowHandle()->installEventFilter(this);
    QWidget::showEvent(event);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    QWindow* window = windowHandle();
    if (watched == window && event->type() == QEvent::Expose && window->isExposed()) {
      // The window manager frames the window before it is exposed: only now
      // are its frame margins known, and the frame moves into the work area.
      window->removeEventFilter(this);
      const QRect frame = window->frameGeometry();
      const QScreen* screen = QGuiApplication::screenAt(frame.topLeft());
      if (screen == nullptr) screen = window->screen();
      if (screen == nullptr) return false;
      const QRect area = screen->availableGeometry();
      const ScreenRect now{frame.x(), frame.y(), frame.width(), frame.height()};
      const ScreenRect moved = MovedInside(now, {area.x(), area.y(), area.width(), area.height()});
      if (moved != now) window->setFramePosition(QPoint(moved.Left, moved.Top));
    }
    return QWidget::eventFilter(watched, event);
  }

  void changeEvent(QEvent* event) override {
    // A dialog frame is neither maximised nor full screen: such a request,
    // from the compositor or the window manager, is undone at once.
    constexpr Qt::WindowStates kTurnedDown = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (event->type() == QEvent::WindowStateChange && (windowState() & kTurnedDown)) {
      setWindowState(windowState() & ~kTurnedDown);
    }
    QWidget::changeEvent(event);
  }

  void closeEvent(QCloseEvent* event) override {
    // No close query: closing ends the application, as Escape does.
    event->accept();
    rules_.Closed();
  }

  bool nativeEvent(const QByteArray& event_type, void* message, qintptr* result) override {
    // A window destroyed by another X client (XDestroyWindow, as xdotool's
    // windowclose does) is gone without a close request, and Qt goes on as
    // though it were shown: it counts as closed, so that the program ends in
    // order. Qt destroys its own window after leaving Qt's dispatch, so that
    // never arrives here.
    if (event_type == "xcb_generic_event_t") {
      const auto* event = static_cast<const xcb_generic_event_t*>(message);
      // The X server's own notice only: a client's has the top bit set.
      if (event->response_type == XCB_DESTROY_NOTIFY) {
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        if (destroyed->window == effectiveWinId()) rules_.Closed();
      }
    }
    return QWidget::nativeEvent(event_type, message, result);
  }

 private:
  WindowRules& rules_;
};

// The notice of a new result to a screen reader: an empty, unseen widget
// named by what it says.
class AnnouncementWidget : public QWidget {
 public:
  using QWidget::QWidget;
};

// The notice as the application's own notification, outside the window: a
// screen reader then says it without first naming the window around it.
class AnnouncementAccessible : public QAccessibleWidget {
 public:
  explicit AnnouncementAccessible(QWidget* widget)
      : QAccessibleWidget(widget, QAccessible::Notification) {}
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(QCoreApplication::instance());
  }
};

// Qt presents a plain top-level QWidget as a "filler" without a role of its
// own; the window is a dialog (its frame is one), named by its caption.
QAccessibleInterface* FormAccessible(const QString& /*class_name*/, QObject* object) {
  if (auto* form = dynamic_cast<FormWidget*>(object)) {
    return new QAccessibleWidget(form, QAccessible::Dialog);
  }
  // Screen readers speak a notification as it shows, wherever the focus is.
  if (auto* announcement = dynamic_cast<AnnouncementWidget*>(object)) {
    return new AnnouncementAccessible(announcement);
  }
  return nullptr;
}

// The face, or the metric substitute of one that Linux lacks: Liberation
// Sans has Arial's advance widths and keeps "MS Sans Serif" text about as
// wide and high.
QString FamilyFor(const char* face) {
  const QString family = QString::fromUtf8(face);
  if (QFontDatabase::hasFamily(family)) return family;
  for (const char* lacking : {"MS Sans Serif", "Microsoft Sans Serif", "Arial"}) {
    if (family.compare(QLatin1String(lacking), Qt::CaseInsensitive) == 0) {
      return QStringLiteral("Liberation Sans");
    }
  }
  return family;
}

// The role of the application's palette that Qt draws a system colour's
// element with.
QPalette::ColorRole SystemRole(const Color& color) {
  if (color == clWindowText) return QPalette::WindowText;
  return color == clBtnFace ? QPalette::Button : QPalette::Window;
}

// Draws the widget's face (own_role Window) or text (WindowText) in color:
// an RGB colour from the widget's palette, a system colour from the role of
// the application's palette that stands for it, which Qt keeps up to date
// through every change of that palette (a light or dark theme).
void SetColor(QWidget& widget, const Color& color, QPalette::ColorRole own_role) {
  if (!color.IsSystem()) {
    QPalette palette = widget.palette();
    palette.setColor(own_role, ToQColor(color));
    widget.setPalette(palette);
  }
  const QPalette::ColorRole role = color.IsSystem() ? SystemRole(color) : own_role;
  if (own_role == QPalette::Window) {
    widget.setBackgroundRole(role);
  } else {
    widget.setForegroundRole(role);
  }
}

// top: where the client area begins, below the window's own caption bar.
QLabel* MakeLabel(const LabelDescription& description, QWidget* parent, int top) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setFont(ToQFont(description.LabelFont));
  SetColor(*label, description.LabelFont.FontColor, QPalette::WindowText);
  label->setText(QString::fromUtf8(description.Caption));
  // The label takes exactly the size of its caption.
  const TextExtent extent = MeasureText(description.LabelFont, description.Caption);
  label->setGeometry(description.Left, top + description.Top, extent.Width, extent.Height);
  return label;
}

}  // namespace

QFont ToQFont(const Font& font) {
  QFont result(FamilyFor(font.Name));
  result.setWeight(QFont::Normal);
  result.setItalic(false);
  result.setUnderline(false);
  result.setStrikeOut(false);
  if (font.Height < 0) {
    result.setPixelSize(-font.Height);  // the em size: internal leading not counted
  } else if (font.Height > 0) {
    // A cell height asks for the em size that gives a line of that height.
    result.setPixelSize(100);
    const qreal line = QFontMetricsF(result).height();
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(font.Height * 100.0 / line))));
  }
  return result;
}

QColor ToQColor(const Color& color) {
  if (!color.IsSystem()) return QColor(color.Red(), color.Green(), color.Blue());
  return QGuiApplication::palette().color(SystemRole(color));
}

}  // namespace qt

Window::Impl::Impl(Application::Impl& application, const WindowDescription& description,
                   WindowEvents& events)
    : WindowRules(application, events), form(std::make_unique<qt::FormWidget>(*this)) {
  [[maybe_unused]] static const bool roles_installed = [] {
    QAccessible::installFactory(qt::FormAccessible);
    return true;
  }();

  // A dialog frame with a close button, no minimise or maximise button and
  // no icon in the caption (no system menu), that cannot be resized.
  form->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
  const int top = application.own_caption_bar ? qt::kCaptionBarHeight : 0;
  form->setFixedSize(description.ClientWidth, top + description.ClientHeight);
  form->setWindowTitle(QString::fromUtf8(description.Caption));
  if (application.own_caption_bar) qt::AddCaptionBar(form.get());
  qt::SetColor(*form, description.BackgroundColor, QPalette::Window);
  // Else a window is filled with the Window role, not its own.
  form->setAutoFillBackground(true);
  qt::SetColor(*form, description.WindowFont.FontColor, QPalette::WindowText);
  form->setFont(qt::ToQFont(description.WindowFont));
  // The position is the frame's outer corner, not the client area's, in the
  // screen's own pixels: where Qt scales the layout by itself (a device pixel
  // ratio above 1), it would scale the position too.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
  form->move(qRound(description.Left / ratio), qRound(description.Top / ratio));

  for (int i = 0; i < 2; ++i) {
    labels[i] = qt::MakeLabel(description.Labels[i], form.get(), top);
    fields[i] = qt::AddField(*this, i, description.Fields[i], application.field_style.get(),
                             form.get(), top);
    // A label's buddy is the field it names: Qt reads the field's name from
    // the label's text and reports the labelled-by relation, both ways.
    labels[i]->setBuddy(fields[i]);
  }
  // Tab and Shift+Tab go from field 0 to 1 and back: the chain wraps.
  QWidget::setTabOrder(fields[0], fields[1]);
  announcement = new qt::AnnouncementWidget(form.get());
  announcement->setGeometry(0, 0, 0, 0);
  announcement->hide();
}

Window::Impl::~Impl() {
  // Destroying the widgets moves the focus, which no handler may see.
  Close();
  form.reset();
}

void Window::Impl::SelectAll(int field) { fields[field]->selectAll(); }

void Window::Impl::Announce(const std::string& said) {
  // Screen readers leave a change of the unfocused field unsaid, and Qt 6.4
  // does not pass a field's new description or name on as Orca reads them.
  // A notification shown anew is spoken (its name), the focus unmoved.
  if (said.empty()) return;
  announcement->hide();
  announcement->setAccessibleName(QString::fromStdString(said));
  announcement->show();
}

void Window::Impl::Show() {
  MarkShown();
  form->show();
  form->raise();
  form->activateWindow();
}

Window::Window(Application& application, const WindowDescription& description, WindowEvents& events)
    : impl_(std::make_unique<Impl>(ImplOf(application), description, events)) {}

Window::~Window() = default;

TextExtent MeasureText(const Font& font, std::string_view text) {
  const QFontMetrics metrics(qt::ToQFont(font));
  return TextExtent{metrics.horizontalAdvance(QString::fromUtf8(text)), metrics.height()};
}

}  // namespace toolkit
