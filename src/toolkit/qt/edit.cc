// Edit on Qt 6: a QLineEdit with the toolkit's rules for setting the text,
// entering the field, and the route of a keystroke.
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
#include <QPalette>
#include <QStyle>
#include <limits>

#include "toolkit/qt/qt_backend.h"

namespace toolkit {
namespace qt {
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

}  // namespace

EditWidget::EditWidget(Edit& edit, QWidget* parent) : QLineEdit(parent), edit_(edit) {
  // QLineEdit cuts every text at 32767 characters unless told otherwise.
  setMaxLength(std::numeric_limits<int>::max());
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  // The tooltip follows every text before OnChange runs.
  connect(this, &QLineEdit::textChanged, this, [this] { UpdateToolTip(); });
  connect(this, &QLineEdit::textChanged, this, [this] { Changed(); });
}

void EditWidget::Changed() {
  if (!replacing_) Backend::Changed(edit_);
}

void EditWidget::ReplaceText(const QString& text) {
  replacing_ = true;
  // Replacing the whole text as one edit keeps the text before it in the
  // field's undo history, so that Undo brings back what the user typed;
  // setText would clear that history.
  selectAll();
  insert(text);
  // The caret goes to the start, so an unfocused field shows the beginning
  // of a long text.
  setCursorPosition(0);
  replacing_ = false;
  Changed();
}

void EditWidget::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // Qt sends a focus-in to the same field on every activation of the window,
  // on restore and when a menu closes; Backend::Focused enters the field only
  // on a real move of the form's focus.
  const bool left_press =
      event->reason() == Qt::MouseFocusReason && App().PressingButton() == Qt::LeftButton;
  Backend::Focused(edit_, left_press);
}

std::optional<QString> EditWidget::Filter(const QString& typed) {
  QString result;
  bool replaced = false;
  for (const char32_t character : typed.toUcs4()) {
    const char original = KeyPressCharacter(character);
    char key = original;
    Backend::KeyPress(edit_, key);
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
  std::uint16_t key = VirtualKeyOf(event->key(), event->modifiers());
  const bool withheld = Backend::KeyDown(edit_, key, ShiftStateOf(event->modifiers()));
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
  // OnKeyPress whether or not the key-down was withheld.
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

}  // namespace qt

Edit::Edit(Form& owner, const EditProperties& properties)
    : owner_(owner), properties_(properties), impl_(std::make_unique<Impl>()) {
  auto* widget = new qt::EditWidget(*this, Backend::Of(owner).widget.get());
  if (QStyle* style = Backend::Of(owner.Owner()).field_style.get()) widget->setStyle(style);
  widget->setFrame(true);
  widget->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  widget->setFont(qt::ToQFont(properties.EditFont));
  QPalette palette = widget->palette();
  const QColor background = qt::ToQColor(properties.BackgroundColor);
  const QColor text = qt::ToQColor(properties.EditFont.FontColor);
  palette.setColor(QPalette::Base, background);
  palette.setColor(QPalette::Text, text);
  // The selection shows only while the window is active: Qt keeps it when
  // the window loses the activation, and drawn in the inactive colours below
  // it cannot be seen.
  palette.setColor(QPalette::Inactive, QPalette::Highlight, background);
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
  widget->setPalette(palette);
  const Bounds& bounds = properties.BoundsRect;
  widget->setGeometry(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
  impl_->widget = widget;
}

Edit::~Edit() { delete impl_->widget.data(); }

std::string Edit::Text() const { return impl_->widget->text().toStdString(); }

void Edit::SetText(std::string_view text) {
  const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // QLineEdit::setText with the same text would still clear the selection,
  // move the caret and drop the undo history.
  if (value == impl_->widget->text()) return;
  impl_->widget->ReplaceText(value);
}

Bounds Edit::BoundsRect() const {
  const QRect rect = impl_->widget->geometry();
  return Bounds{rect.x(), rect.y(), rect.width(), rect.height()};
}

void Edit::SelectAll() { impl_->widget->selectAll(); }

bool Edit::Focused() const { return impl_->widget->hasFocus(); }

int Edit::SelStart() const {
  const int start = impl_->widget->selectionStart();
  return start >= 0 ? start : impl_->widget->cursorPosition();
}

int Edit::SelLength() const { return impl_->widget->selectionLength(); }

}  // namespace toolkit
