// A field on Qt 6: a QLineEdit with the toolkit's rules for setting the text,
// entering the field, the route of a keystroke and pasting. A text wider
// than the field is drawn in a smaller size of the field's font, so that a
// result whose end would be out of sight cannot be misread; a text too wide
// even at the smallest size is cut, which an ellipsis at the cut edge shows,
// and the tooltip shows it.
#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QToolTip>
#include <limits>

#include "toolkit/qt/qt_backend.h"

namespace toolkit::qt {
namespace {

// What a paste or a drop inserts into a single-line field: the text up to its
// first line break, as the system's single-line edit field takes it, and up
// to a NUL, which would end the text there.
QString FirstLine(const QString& text) {
  qsizetype end = 0;
  while (end < text.size() && text[end] != u'\n' && text[end] != u'\r' && text[end] != u'\0') {
    ++end;
  }
  return text.left(end);
}

// QLineEdit keeps this many pixels between its contents rectangle and the
// text on either side.
constexpr int kLineEditTextPadding = 2;

// The text with line breaks, so that no line is wider than width pixels in
// metrics: after the last blank that keeps a line narrow enough, else
// between two characters. A tooltip label breaks lines only at blanks, and a
// long number has none.
QString WrappedToWidth(const QString& text, const QFontMetrics& metrics, int width) {
  QString wrapped;
  QString line;
  for (const char32_t character : text.toUcs4()) {
    const QString next = QString::fromUcs4(&character, 1);
    if (!line.isEmpty() && metrics.horizontalAdvance(line + next) > width) {
      const qsizetype blank = line.lastIndexOf(u' ');
      const qsizetype cut = blank > 0 ? blank + 1 : line.size();
      wrapped += line.left(cut) + u'\n';
      line = line.mid(cut);
    }
    line += next;
  }
  return wrapped + line;
}

}  // namespace

EditWidget::EditWidget(WindowRules& rules, int field, QWidget* parent)
    : QLineEdit(parent),
      rules_(rules),
      field_(field),
      stored_font_(font()),
      fitted_(font()),
      fit_(stored_font_.pixelSize()) {
  // QLineEdit cuts every text at 32767 characters unless told otherwise.
  setMaxLength(std::numeric_limits<int>::max());
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  // The size of the font and the tooltip follow every text before Changed
  // runs; a replacement by SetText reports its change itself, once the caret
  // is at the start.
  connect(this, &QLineEdit::textChanged, this, [this] {
    Fit();
    if (!replacing_) rules_.Deliver(&WindowEvents::Changed, field_);
  });
}

void EditWidget::ReplaceText(const QString& text, bool undoable) {
  replacing_ = true;
  if (undoable) {
    // Replacing the whole text as one edit keeps the text before it in the
    // field's undo history, so that Undo brings back what the user typed.
    selectAll();
    insert(text);
  } else {
    // setText clears the undo history: the text is the field's first.
    setText(text);
  }
  // The caret goes to the start, so an unfocused field shows the beginning
  // of a long text.
  setCursorPosition(0);
  replacing_ = false;
  rules_.Deliver(&WindowEvents::Changed, field_);
}

void EditWidget::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // Qt sends a focus-in to the same field on every activation of the window,
  // on restore and when a menu closes; the rules enter the field only
  // on a real move of the form's focus.
  const bool left_press =
      event->reason() == Qt::MouseFocusReason && App().PressingButton() == Qt::LeftButton;
  rules_.Focused(field_, left_press);
}

std::optional<QString> EditWidget::Filter(const QString& typed) {
  QString result;
  bool replaced = false;
  for (const char32_t character : typed.toUcs4()) {
    const char original = KeyPressCharacter(character);
    char key = original;
    rules_.Deliver(&WindowEvents::KeyPress, field_, key);
    if (key == original) {
      result.append(QString::fromUcs4(&character, 1));
    } else {
      replaced = true;
      if (key != 0) result.append(QChar(static_cast<unsigned char>(key)));
    }
  }
  if (!replaced) return std::nullopt;
  return result;
}

void EditWidget::ActOn(const QString& characters) {
  QString pending;
  const auto insert_pending = [&] {
    if (!pending.isEmpty()) insert(pending);
    pending.clear();
  };
  for (const QChar character : characters) {
    const char16_t code = character.unicode();
    if (code >= 0x20 && code != 0x7F) {
      pending.append(character);
      continue;
    }
    insert_pending();
    // A control character does what its key does in the field.
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::ControlModifier;
    switch (code) {
      case 0x08:
        key = Qt::Key_Backspace;
        modifiers = Qt::NoModifier;
        break;
      case 0x7F:
        key = Qt::Key_Backspace;
        break;
      case 0x01:
        key = Qt::Key_A;
        break;
      case 0x03:
        key = Qt::Key_C;
        break;
      case 0x16:
        key = Qt::Key_V;
        break;
      case 0x18:
        key = Qt::Key_X;
        break;
      case 0x1A:
        key = Qt::Key_Z;
        break;
      default:
        continue;  // Enter, Escape and the rest change nothing
    }
    QKeyEvent synthetic(QEvent::KeyPress, key, modifiers, QString(character));
    FieldKeyPress(&synthetic);
  }
  insert_pending();
}

void EditWidget::keyPressEvent(QKeyEvent* event) {
  // Tab and Shift+Tab without Ctrl and Alt never get here: QWidget::event has
  // used them to move the focus.
  std::uint16_t key = KeyCodeOf(event->key());
  rules_.Deliver(&WindowEvents::KeyDown, key);
  const bool withheld = key == 0;
  const QString typed = TypedCharacters(event->key(), event->modifiers(), event->text());
  if (typed.isEmpty()) {
    // A key without a character goes to the field's own key handling, unless
    // the form withheld it.
    if (withheld) {
      event->accept();
    } else if (TypesAsMenuKey(event->key(), event->modifiers(), event->text())) {
      // Alt with a character key: no field handling, as no menu takes it.
      event->ignore();
    } else {
      FieldKeyPress(event);
    }
    return;
  }
  // A key with a character acts through its character alone, which goes to
  // KeyPress whether or not the key-down was withheld.
  const std::optional<QString> replaced = Filter(typed);
  if (!replaced) {
    FieldKeyPress(event);
    return;
  }
  event->accept();
  ActOn(*replaced);
}

void EditWidget::FieldKeyPress(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    event->accept();
    Paste(QClipboard::Clipboard);
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void EditWidget::Paste(QClipboard::Mode mode) {
  if (isReadOnly()) return;
  const QString text = FirstLine(QGuiApplication::clipboard()->text(mode));
  // As QLineEdit pastes: an empty clipboard still replaces a selection.
  if (text.isEmpty() && !hasSelectedText()) return;
  insert(text);
}

void EditWidget::contextMenuEvent(QContextMenuEvent* event) {
  // QLineEdit's own menu, with its Paste (found by QLineEdit's own text
  // for it, in the user's language) through Paste.
  QMenu* menu = createStandardContextMenu();
  const QString paste_text = QLineEdit::tr("&Paste");
  for (QAction* action : menu->actions()) {
    if (!action->text().startsWith(paste_text)) continue;
    disconnect(action, &QAction::triggered, this, nullptr);
    connect(action, &QAction::triggered, this, [this] { Paste(QClipboard::Clipboard); });
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void EditWidget::mouseReleaseEvent(QMouseEvent* event) {
  // The middle button pastes the selection on X11.
  if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
    event->accept();
    deselect();
    Paste(QClipboard::Selection);
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void EditWidget::dropEvent(QDropEvent* event) {
  const QMimeData* dropped = event->mimeData();
  if (dropped == nullptr || !dropped->hasText()) {
    QLineEdit::dropEvent(event);
    return;
  }
  const QString text = FirstLine(dropped->text());
  if (text.isEmpty()) {
    // Nothing to insert: QLineEdit would still report a change.
    event->ignore();
    return;
  }
  QMimeData first_line;
  first_line.setText(text);
  QDropEvent cut(event->position(), event->possibleActions(), &first_line, event->buttons(),
                 event->modifiers(), event->type());
  cut.setDropAction(event->dropAction());
  QLineEdit::dropEvent(&cut);
  event->setDropAction(cut.dropAction());
  event->setAccepted(cut.isAccepted());
}

void EditWidget::inputMethodEvent(QInputMethodEvent* event) {
  // Characters composed by an input method (dead keys, compose sequences,
  // IBus) come without a key event; they take the character route all the
  // same.
  const QString commit = event->commitString();
  const std::optional<QString> replaced = commit.isEmpty() ? std::nullopt : Filter(commit);
  if (!replaced) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  QString printable;
  for (const char32_t character : replaced->toUcs4()) {
    if (IsPrintable(character)) printable.append(QString::fromUcs4(&character, 1));
  }
  QInputMethodEvent filtered(event->preeditString(), event->attributes());
  filtered.setCommitString(printable, event->replacementStart(), event->replacementLength());
  QLineEdit::inputMethodEvent(&filtered);
}

int EditWidget::InnerWidth() const {
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  const QRect contents = style()
                             ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                             .marginsRemoved(textMargins());
  return contents.width() - 2 * kLineEditTextPadding;
}

void EditWidget::Fit() {
  const QString shown = text();
  // A font in points (pixel size -1) keeps its size.
  QFont sized = stored_font_;
  const FieldFit::Change change = fit_.Refit(InnerWidth(), [&](int size) {
    if (size > 0) sized.setPixelSize(size);
    return QFontMetrics(sized).horizontalAdvance(shown);
  });
  if (change.resized) {
    fitted_ = stored_font_;
    fitted_.setPixelSize(fit_.Size());
    // QLineEdit keeps the caret and the selection through a change of its
    // font; its height stays, and the text stays centred in it.
    fitting_ = true;
    setFont(fitted_);
    fitting_ = false;
  }
  if (change.cut_changed) update();
  UpdateToolTip();
}

void EditWidget::UpdateToolTip() {
  const std::string tip_text = fit_.ToolTip(text().toStdString());
  if (tip_text.empty()) {
    setToolTip(QString());
    return;
  }
  // A tooltip label is as wide as its longest line: the lines are broken to
  // fit the screen, less the label's frame and margins on either side.
  const QString tip = QString::fromStdString(tip_text);
  const QScreen* shown_on = screen();
  const int screen_width =
      shown_on != nullptr ? shown_on->availableGeometry().width() : std::numeric_limits<int>::max();
  const int frame = style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this);
  const int width = std::max(1, screen_width - 4 * (frame + 1) - 16);
  // As rich text that keeps the breaks and every blank: a text that looks
  // like markup ("<b>1</b>") is still shown as typed.
  setToolTip(Qt::convertFromPlainText(WrappedToWidth(tip, QFontMetrics(QToolTip::font()), width),
                                      Qt::WhiteSpaceNoWrap));
}

void EditWidget::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (!fit_.Cut()) return;
  // An ellipsis over each edge where the text goes on out of sight. The
  // painting above has scrolled the text to the caret, so the positions at
  // the edges are those on the screen.
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  // The text is clipped to the contents; it starts and ends within the
  // padding.
  const QRect contents = style()
                             ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                             .marginsRemoved(textMargins());
  const QRect inner = contents.adjusted(kLineEditTextPadding, 0, -kLineEditTextPadding, 0);
  const int middle = inner.center().y();
  const bool cut_left = cursorPositionAt(QPoint(inner.left(), middle)) > 0;
  const bool cut_right = cursorPositionAt(QPoint(inner.right(), middle)) < text().size();
  const QString ellipsis(QChar(0x2026));
  const int width = fontMetrics().horizontalAdvance(ellipsis) + 2 + kLineEditTextPadding;
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::Text));
  for (const auto& [cut, left] :
       {std::pair{cut_left, contents.left()}, std::pair{cut_right, contents.right() + 1 - width}}) {
    if (!cut) continue;
    const QRect mark(left, contents.top(), width, contents.height());
    painter.fillRect(mark, palette().color(QPalette::Base));
    painter.drawText(mark, Qt::AlignCenter, ellipsis);
  }
}

void EditWidget::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  Fit();
}

void EditWidget::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange && !fitting_ && font() != fitted_) {
    // A font given from outside is the stored font from now on.
    stored_font_ = font();
    fitted_ = font();
    fit_ = FieldFit(stored_font_.pixelSize());
    Fit();
  } else if (event->type() == QEvent::StyleChange) {
    Fit();
  }
}

}  // namespace toolkit::qt
