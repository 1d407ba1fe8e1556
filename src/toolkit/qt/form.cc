// Form and Label on Qt 6: the top-level window and its components.
#include <xcb/xproto.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <vector>

#include "toolkit/qt/qt_backend.h"

namespace toolkit {
namespace qt {

FormWidget::FormWidget(Form& form) : QWidget(nullptr), form_(form) {}

void FormWidget::closeEvent(QCloseEvent* event) {
  // There is no close query: closing the main form ends the application, as
  // Escape does.
  event->accept();
  Backend::Closed(form_);
}

bool FormWidget::nativeEvent(const QByteArray& event_type, void* message, qintptr* result) {
  // A window destroyed by another X client (XDestroyWindow, as xdotool's
  // windowclose does) is gone without a close request, and Qt goes on as
  // though it were shown. The form is then closed, so that the main form's
  // loss ends the program in order. Qt's own destruction of the window comes
  // after the window has left Qt's dispatch, so it never arrives here.
  if (event_type == "xcb_generic_event_t") {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The X server's own notice only: one sent by a client has the top
    // bit set.
    if (event->response_type == XCB_DESTROY_NOTIFY) {
      const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
      if (destroyed->window == effectiveWinId()) Backend::Closed(form_);
    }
  }
  return QWidget::nativeEvent(event_type, message, result);
}

}  // namespace qt

Form::Form(Application& owner) : owner_(owner), impl_(std::make_unique<Impl>()) {
  qt::InstallAccessibleRoles();
  impl_->widget = std::make_unique<qt::FormWidget>(*this);
}

Form::~Form() { DestroyComponents(); }

void Form::ReleaseWindow() {
  // Nothing to do here: the components delete their widgets first, and the
  // form's widget goes with impl_ after them.
}

void Form::SetUpWindow(const FormProperties& properties) {
  qt::FormWidget& widget = *impl_->widget;
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (properties.BorderIcons & biSystemMenu) flags |= Qt::WindowCloseButtonHint;
  if (properties.Border == BorderStyle::bsDialog) {
    // A dialog frame has no minimise or maximise button and no icon in the
    // caption bar (the system menu decoration is left out), and it cannot be
    // resized.
    widget.setWindowFlags(flags);
    widget.setFixedSize(properties.ClientWidth, properties.ClientHeight);
  } else {
    flags |= Qt::WindowSystemMenuHint;
    if (properties.BorderIcons & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
    if (properties.BorderIcons & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
    widget.setWindowFlags(flags);
    widget.resize(properties.ClientWidth, properties.ClientHeight);
  }
  widget.setWindowTitle(QString::fromUtf8(properties.Caption));
  qt::FollowColors(widget, {{QPalette::Window, properties.BackgroundColor},
                            {QPalette::WindowText, properties.WindowFont.FontColor}});
  widget.setFont(qt::ToQFont(properties.WindowFont));
  // The position is the frame's outer corner, not the client area's, in the
  // screen's own pixels: where Qt scales the layout by itself (a device pixel
  // ratio above 1), it would scale the position too.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
  widget.move(qRound(properties.Left / ratio), qRound(properties.Top / ratio));
}

void Form::ArrangeTabOrder() {
  // Tab and Shift+Tab follow TabOrder; Qt's focus chain wraps around at
  // either end.
  const std::vector<Edit*> order = Backend::FieldsInTabOrder(*this);
  for (std::size_t i = 1; i < order.size(); ++i) {
    QWidget::setTabOrder(Backend::Of(*order[i - 1]).widget, Backend::Of(*order[i]).widget);
  }
}

std::string Form::Caption() const { return impl_->widget->windowTitle().toStdString(); }

Bounds Form::BoundsRect() const {
  const QRect frame = impl_->widget->frameGeometry();
  return Bounds{frame.x(), frame.y(), frame.width(), frame.height()};
}

int Form::ClientWidth() const { return impl_->widget->width(); }

int Form::ClientHeight() const { return impl_->widget->height(); }

void Form::Show() {
  impl_->widget->show();
  impl_->widget->raise();
  impl_->widget->activateWindow();
}

void Form::Close() { impl_->widget->close(); }

Label::Label(Form& owner, const LabelProperties& properties)
    : properties_(properties), impl_(std::make_unique<Impl>()) {
  auto* widget = new QLabel(Backend::Of(owner).widget.get());
  widget->setTextFormat(Qt::PlainText);
  widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  widget->setWordWrap(false);
  widget->setMargin(0);
  widget->setIndent(0);
  widget->setFocusPolicy(Qt::NoFocus);
  widget->setFont(qt::ToQFont(properties.LabelFont));
  qt::FollowColors(*widget, {{QPalette::WindowText, properties.LabelFont.FontColor}});
  widget->setText(QString::fromUtf8(properties.Caption));
  widget->setGeometry(properties.Left, properties.Top, properties.Width, properties.Height);
  impl_->widget = widget;
}

Label::~Label() { delete impl_->widget.data(); }

std::string Label::Caption() const { return impl_->widget->text().toStdString(); }

Bounds Label::BoundsRect() const {
  const QRect rect = impl_->widget->geometry();
  return Bounds{rect.x(), rect.y(), rect.width(), rect.height()};
}

}  // namespace toolkit
