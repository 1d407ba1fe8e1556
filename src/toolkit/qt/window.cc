// The window on Qt 6: the top-level widget with its dialog frame, the labels
// and the fields made from the description, and what assistive technology
// (screen readers, through AT-SPI) reads of them.
#include <xcb/xproto.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include "toolkit/qt/qt_backend.h"

namespace toolkit {
namespace qt {
namespace {

// The window's notice of a new result to a screen reader: an empty widget
// that nobody sees, named by what it says.
class AnnouncementWidget : public QWidget {
 public:
  using QWidget::QWidget;
};

// The notice as a notification of the application's own, outside the
// window: a screen reader then says it alone, without first naming the
// window around it.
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

// top: where the client area begins in the window, below its own caption
// bar if it has one.
QLabel* MakeLabel(const LabelDescription& description, QWidget* parent, int top) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(false);
  label->setMargin(0);
  label->setIndent(0);
  label->setFocusPolicy(Qt::NoFocus);
  label->setFont(ToQFont(description.LabelFont));
  SetTextColor(*label, description.LabelFont.FontColor);
  label->setText(QString::fromUtf8(description.Caption));
  // The label takes exactly the size of its caption.
  const TextExtent extent = MeasureText(description.LabelFont, description.Caption);
  label->setGeometry(description.Left, top + description.Top, extent.Width, extent.Height);
  return label;
}

void StyleField(EditWidget& field, const FieldDescription& description, QStyle* style, int top) {
  if (style != nullptr) field.setStyle(style);
  field.setFrame(true);
  field.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  field.setFont(ToQFont(description.EditFont));
  QPalette palette = field.palette();
  const QColor background = ToQColor(description.BackgroundColor);
  const QColor text = ToQColor(description.EditFont.FontColor);
  palette.setColor(QPalette::Base, background);
  palette.setColor(QPalette::Text, text);
  // The selection shows only while the window is active: Qt keeps it when
  // the window loses the activation, and drawn in the inactive colours below
  // it cannot be seen.
  palette.setColor(QPalette::Inactive, QPalette::Highlight, background);
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
  field.setPalette(palette);
  const Bounds& bounds = description.BoundsRect;
  field.setGeometry(bounds.Left, top + bounds.Top, bounds.Width, bounds.Height);
}

}  // namespace

void FormWidget::ShowInsideWorkArea() {
  const bool first = windowHandle() == nullptr || !windowHandle()->isVisible();
  show();
  if (first) windowHandle()->installEventFilter(this);
}

bool FormWidget::eventFilter(QObject* watched, QEvent* event) {
  QWindow* window = windowHandle();
  if (watched == window && event->type() == QEvent::Expose && window->isExposed()) {
    // The window manager has framed the window before it is exposed: its
    // frame margins are known now, and only now.
    window->removeEventFilter(this);
    const QRect frame = window->frameGeometry();
    const QScreen* screen = QGuiApplication::screenAt(frame.topLeft());
    if (screen == nullptr) screen = window->screen();
    if (screen != nullptr) {
      const QRect area = screen->availableGeometry();
      const ScreenRect moved = MovedInside({frame.x(), frame.y(), frame.width(), frame.height()},
                                           {area.x(), area.y(), area.width(), area.height()});
      if (moved.Left != frame.x() || moved.Top != frame.y()) {
        window->setFramePosition(QPoint(moved.Left, moved.Top));
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void FormWidget::changeEvent(QEvent* event) {
  // A dialog frame is neither maximised nor full screen: such a request,
  // from the compositor or the window manager, is undone at once.
  constexpr Qt::WindowStates kTurnedDown = Qt::WindowMaximized | Qt::WindowFullScreen;
  if (event->type() == QEvent::WindowStateChange && (windowState() & kTurnedDown)) {
    setWindowState(windowState() & ~kTurnedDown);
  }
  QWidget::changeEvent(event);
}

void FormWidget::closeEvent(QCloseEvent* event) {
  // There is no close query: closing the window ends the application, as
  // Escape does.
  event->accept();
  rules_.Closed();
}

bool FormWidget::nativeEvent(const QByteArray& event_type, void* message, qintptr* result) {
  // A window destroyed by another X client (XDestroyWindow, as xdotool's
  // windowclose does) is gone without a close request, and Qt goes on as
  // though it were shown. The window is then closed, so that its loss ends
  // the program in order. Qt's own destruction of the window comes after the
  // window has left Qt's dispatch, so it never arrives here.
  if (event_type == "xcb_generic_event_t") {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The X server's own notice only: one sent by a client has the top
    // bit set.
    if (event->response_type == XCB_DESTROY_NOTIFY) {
      const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
      if (destroyed->window == effectiveWinId()) rules_.Closed();
    }
  }
  return QWidget::nativeEvent(event_type, message, result);
}

}  // namespace qt

Window::Impl::Impl(Application::Impl& application, const WindowDescription& description,
                   WindowEvents& events)
    : WindowRules(application, events), form(std::make_unique<qt::FormWidget>(*this)) {
  static const bool roles_installed = [] {
    QAccessible::installFactory(qt::FormAccessible);
    return true;
  }();
  (void)roles_installed;

  // A dialog frame with a close button: no minimise or maximise button, no
  // icon in the caption bar (the system menu decoration is left out), and it
  // cannot be resized.
  form->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
  const int top = application.own_caption_bar ? qt::CaptionBar::kHeight : 0;
  form->setFixedSize(description.ClientWidth, top + description.ClientHeight);
  form->setWindowTitle(QString::fromUtf8(description.Caption));
  if (application.own_caption_bar) new qt::CaptionBar(form.get());
  qt::SetFaceColor(*form, description.BackgroundColor);
  qt::SetTextColor(*form, description.WindowFont.FontColor);
  form->setFont(qt::ToQFont(description.WindowFont));
  // The position is the frame's outer corner, not the client area's, in the
  // screen's own pixels: where Qt scales the layout by itself (a device pixel
  // ratio above 1), it would scale the position too.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
  form->move(qRound(description.Left / ratio), qRound(description.Top / ratio));

  for (int i = 0; i < 2; ++i) {
    labels[i] = qt::MakeLabel(description.Labels[i], form.get(), top);
    fields[i] = new qt::EditWidget(*this, i, form.get());
    qt::StyleField(*fields[i], description.Fields[i], application.field_style.get(), top);
    // A label's buddy is the field it names: Qt reads the field's name from
    // the label's text and reports the labelled-by relation, both ways.
    labels[i]->setBuddy(fields[i]);
  }
  // Tab and Shift+Tab go from field 0 to field 1 and back; Qt's focus chain
  // wraps around at either end.
  QWidget::setTabOrder(fields[0], fields[1]);
  announcement = new qt::AnnouncementWidget(form.get());
  announcement->setGeometry(0, 0, 0, 0);
  announcement->setFocusPolicy(Qt::NoFocus);
  announcement->hide();
}

Window::Impl::~Impl() {
  // Destroying the widgets moves and clears the focus: nothing of that may
  // reach a handler.
  Close();
  form.reset();
}

void Window::Impl::SelectAll(int field) { fields[field]->selectAll(); }

void Window::Impl::Announce(const std::string& said) {
  // Screen readers leave a change of the unfocused field unsaid, and Qt 6.4
  // passes neither a field's new description nor its new name on to AT-SPI
  // as Orca reads them. A notification shown anew is spoken (Orca reads its
  // name), and leaves the focus where it is.
  if (said.empty()) return;
  announcement->hide();
  announcement->setAccessibleName(QString::fromStdString(said));
  announcement->show();
}

void Window::Impl::Show() {
  MarkShown();
  form->ShowInsideWorkArea();
  form->raise();
  form->activateWindow();
}

Window::Window(Application& application, const WindowDescription& description, WindowEvents& events)
    : impl_(std::make_unique<Impl>(ImplOf(application), description, events)) {}

Window::~Window() = default;

std::string Window::Text(int field) const { return impl_->fields[field]->text().toStdString(); }

void Window::SetText(int field, std::string_view text) {
  const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  qt::EditWidget& widget = *impl_->fields[field];
  // QLineEdit::setText with the same text would still clear the selection,
  // move the caret and drop the undo history.
  if (value == widget.text()) return;
  const std::string said = impl_->Announcement(field, widget.text().toStdString(), text,
                                               impl_->labels[field]->text().toStdString());
  // Undo never takes a field back past the text it opens with (Shown).
  widget.ReplaceText(value, impl_->Shown());
  impl_->Announce(said);
}

}  // namespace toolkit
