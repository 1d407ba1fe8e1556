// The tooltip of a field on Qt 6: the whole text while it is wider than the
// field, so that a result whose end is out of sight (an exponent, say) cannot
// be misread; no tooltip while the text fits.
#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>

#include "toolkit/qt/qt_backend.h"
#include "toolkit/rules.h"

namespace toolkit::qt {
namespace {

// QLineEdit keeps this many pixels between its contents rectangle and the
// text on either side.
constexpr int kLineEditTextPadding = 2;

}  // namespace

int EditWidget::InnerWidth() const {
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  const QRect contents = style()
                             ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                             .marginsRemoved(textMargins());
  return contents.width() - 2 * kLineEditTextPadding;
}

void EditWidget::UpdateToolTip() {
  const QString shown = text();
  if (TextFits(fontMetrics().horizontalAdvance(shown), InnerWidth())) {
    setToolTip(QString());
    return;
  }
  // A text that looks like markup ("<b>1</b>") is still shown as typed.
  setToolTip(Qt::mightBeRichText(shown) ? Qt::convertFromPlainText(shown, Qt::WhiteSpaceNoWrap)
                                        : shown);
}

void EditWidget::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  UpdateToolTip();
}

void EditWidget::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    UpdateToolTip();
  }
}

}  // namespace toolkit::qt
