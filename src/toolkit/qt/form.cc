// Form and Label on Qt 6: the top-level window and its components.
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <algorithm>

#include "toolkit/qt/qt_backend.h"

namespace toolkit {
namespace qt {

FormWidget::FormWidget(Form& form) : QWidget(nullptr), form_(form) {}

void FormWidget::closeEvent(QCloseEvent* event) {
  // No close query: closing the main form ends the application, as Escape
  // does.
  event->accept();
  Application& application = form_.Owner();
  if (application.MainForm() == &form_) application.Terminate();
}

}  // namespace qt

Form::Form(Application& owner) : owner_(owner), impl_(std::make_unique<Impl>()) {
  qt::InstallAccessibleRoles();
  impl_->widget = std::make_unique<qt::FormWidget>(*this);
}

Form::~Form() {
  // Destroying the widgets moves and clears the focus: nothing of that may
  // reach a handler.
  impl_->closing = true;
  impl_->active = nullptr;
  impl_->edits.clear();
  impl_->labels.clear();
  impl_->widget.reset();
}

void Form::SetProperties(const FormProperties& properties) {
  qt::FormWidget& widget = *impl_->widget;
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (properties.BorderIcons & biSystemMenu) flags |= Qt::WindowCloseButtonHint;
  if (properties.Border == BorderStyle::bsDialog) {
    // A dialog frame: no minimise or maximise button, no icon in the caption
    // bar (the system menu decoration is left out), not resizable.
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
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, qt::ToQColor(properties.BackgroundColor));
  palette.setColor(QPalette::WindowText, qt::ToQColor(properties.WindowFont.FontColor));
  widget.setPalette(palette);
  widget.setFont(qt::ToQFont(properties.WindowFont));
  impl_->window_font = properties.WindowFont;
  impl_->key_preview = properties.KeyPreview;
  // The outer corner of the frame, not the client area's, in the screen's
  // own pixels: where Qt scales the layout by itself (a device pixel ratio
  // above 1), it would scale the position too.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
  widget.move(qRound(properties.Left / ratio), qRound(properties.Top / ratio));
}

Label& Form::AddLabel(const LabelProperties& properties) {
  impl_->labels.push_back(std::unique_ptr<Label>(new Label(*this, properties)));
  return *impl_->labels.back();
}

Edit& Form::AddEdit(const EditProperties& properties) {
  impl_->edits.push_back(std::unique_ptr<Edit>(new Edit(*this, properties)));
  Edit& edit = *impl_->edits.back();
  // Tab and Shift+Tab follow TabOrder, wrapping around at either end.
  std::vector<Edit*> order;
  for (const auto& each : impl_->edits) order.push_back(each.get());
  std::stable_sort(order.begin(), order.end(),
                   [](const Edit* a, const Edit* b) { return a->TabOrder() < b->TabOrder(); });
  for (std::size_t i = 1; i < order.size(); ++i) {
    QWidget::setTabOrder(order[i - 1]->impl().widget, order[i]->impl().widget);
  }
  return edit;
}

std::string Form::Caption() const { return impl_->widget->windowTitle().toStdString(); }

Bounds Form::BoundsRect() const {
  const QRect frame = impl_->widget->frameGeometry();
  return Bounds{frame.x(), frame.y(), frame.width(), frame.height()};
}

int Form::ClientWidth() const { return impl_->widget->width(); }

int Form::ClientHeight() const { return impl_->widget->height(); }

Edit* Form::ActiveControl() const { return impl_->active; }

void Form::Show() {
  impl_->widget->show();
  impl_->widget->raise();
  impl_->widget->activateWindow();
}

void Form::Close() { impl_->widget->close(); }

Label::Label(Form& owner, const LabelProperties& properties) : impl_(std::make_unique<Impl>()) {
  impl_->properties = properties;
  auto* widget = new QLabel(owner.impl().widget.get());
  widget->setTextFormat(Qt::PlainText);
  widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  widget->setWordWrap(false);
  widget->setMargin(0);
  widget->setIndent(0);
  widget->setFocusPolicy(Qt::NoFocus);
  widget->setFont(qt::ToQFont(properties.LabelFont));
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, qt::ToQColor(properties.LabelFont.FontColor));
  widget->setPalette(palette);
  widget->setText(QString::fromUtf8(properties.Caption));
  int width = properties.Width;
  int height = properties.Height;
  if (properties.AutoSize) {
    const TextExtent extent = MeasureText(properties.LabelFont, properties.Caption);
    width = extent.Width;
    height = extent.Height;
  }
  widget->setGeometry(properties.Left, properties.Top, width, height);
  impl_->widget = widget;
}

Label::~Label() { delete impl_->widget.data(); }

std::string Label::Caption() const { return impl_->widget->text().toStdString(); }

Bounds Label::BoundsRect() const {
  const QRect rect = impl_->widget->geometry();
  return Bounds{rect.x(), rect.y(), rect.width(), rect.height()};
}

Font Label::LabelFont() const { return impl_->properties.LabelFont; }

}  // namespace toolkit
