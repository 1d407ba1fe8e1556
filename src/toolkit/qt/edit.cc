// A field on Qt 6: a QLineEdit with the toolkit's rules for setting the text,
// entering the field, the route of a keystroke and pasting, and the text
// fitted to the field (FieldFit): drawn smaller, so that a result whose end
// would be out of sight cannot be misread, or else cut, with an ellipsis at
// the cut edge and the whole text in the tooltip.
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>
#include <limits>

#include "toolkit/qt/qt_backend.h"

namespace toolkit {
namespace qt {
namespace {

// The key code of every key but Escape: the program reads Escape alone.
constexpr std::uint16_t kOtherKey = 255;
// QLineEdit keeps this many pixels between its contents rectangle and the
// text on either side.
constexpr int kLineEditTextPadding = 2;

// The characters of text without the C0 and C1 control characters and DEL.
QString Printable(const QString& text) {
  QString printable;
  for (const char32_t c : text.toUcs4()) {
    if (c >= 0x20 && c != 0x7F && (c < 0x80 || c >= 0xA0)) printable += QString::fromUcs4(&c, 1);
  }
  return printable;
}

// What a paste or a drop inserts: the text up to its first line break, as
// the system's single-line edit field takes it, or a NUL, which ends it.
QString FirstLine(const QString& text) {
  const auto end = std::find_if(text.begin(), text.end(),
                                [](QChar c) { return c == u'\n' || c == u'\r' || c == u'\0'; });
  return text.left(end - text.begin());
}

// The characters a key press types into an edit field, Alt without Ctrl not
// counted: control characters for Backspace (8), Enter (13), Escape (27) and
// Ctrl with a letter (1 to 26), else the printable characters of its text.
QString TypedCharacters(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  const bool ctrl =
      (modifiers & Qt::ControlModifier) && !(modifiers & (Qt::AltModifier | Qt::MetaModifier));
  // Ctrl with a letter, "[", "\" or "]" types the key's ASCII control
  // character whatever text the platform reports (X11 says "\x16" for
  // Ctrl+V, Qt Test says "v").
  if (ctrl && key >= Qt::Key_A && key <= Qt::Key_BracketRight) return QChar(key - 0x40);
  if (key == Qt::Key_Backspace) return QChar(ctrl ? 0x7F : 0x08);
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return QChar(ctrl ? 0x0A : 0x0D);
  if (ctrl || key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Delete) return {};
  return key == Qt::Key_Escape ? QString(QChar(0x1B)) : Printable(text);
}

class EditWidget : public QLineEdit {
 public:
  EditWidget(WindowRules& rules, int field, QWidget* parent)
      : QLineEdit(parent),
        rules_(rules),
        field_(field),
        stored_font_(font()),
        fitted_(font()),
        fit_(stored_font_.pixelSize()) {
    // QLineEdit cuts every text at 32767 characters unless told otherwise.
    setMaxLength(std::numeric_limits<int>::max());
    // The font's size and the tooltip follow every text before Changed runs;
    // SetText reports its change itself, once the caret is at the start.
    connect(this, &QLineEdit::textChanged, this, [this] {
      Fit();
      if (!replacing_) rules_.Deliver(&WindowEvents::Changed, field_);
    });
  }

  // A text replaced by Window::SetText: as one edit that Undo takes back
  // when undoable, else as the bottom of the undo history.
  void ReplaceText(const QString& text, bool undoable) {
    replacing_ = true;
    if (undoable) {
      // As one edit, which keeps what the user typed in the undo history.
      selectAll();
      insert(text);
    } else {
      setText(text);  // clears the undo history
    }
    // An unfocused field shows the beginning of a long text.
    setCursorPosition(0);
    replacing_ = false;
    rules_.Deliver(&WindowEvents::Changed, field_);
  }

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    // Qt sends a focus-in to the same field on every activation, restore
    // and closed menu; the rules enter it only when the form's focus moves.
    rules_.Focused(field_,
                   event->reason() == Qt::MouseFocusReason && PressingButton() == Qt::LeftButton);
  }

  void keyPressEvent(QKeyEvent* event) override {
    // Tab and Shift+Tab without Ctrl and Alt never get here: they moved the
    // focus in QWidget::event.
    std::uint16_t key = event->key() == Qt::Key_Escape ? kKeyEscape : kOtherKey;
    rules_.Deliver(&WindowEvents::KeyDown, key);
    // Alt (or Meta) without Ctrl and without AltGr makes a menu key, which
    // types nothing, as in the system's edit field, where Alt+B inserts no
    // "b". AltGr, and Ctrl+Alt where a platform reports AltGr so, still type
    // their characters ("@", "€" on a German layout); X11 and Wayland report
    // AltGr as GroupSwitchModifier, without Alt.
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool menu_key = (modifiers & (Qt::AltModifier | Qt::MetaModifier)) &&
                          !(modifiers & (Qt::ControlModifier | Qt::GroupSwitchModifier));
    // For a menu key: what it would type without Alt.
    const QString typed = TypedCharacters(event->key(), modifiers, event->text());
    if (menu_key || typed.isEmpty()) {
      // A key without a character goes to the field's own key handling,
      // unless the form withheld it, or it is a menu key that types without
      // Alt: QLineEdit would insert that, and no menu takes it.
      if (key == 0) {
        event->accept();
      } else if (!typed.isEmpty()) {
        event->ignore();
      } else {
        FieldKeyPress(event);
      }
      return;
    }
    // A key with a character acts through it alone, which goes to KeyPress
    // even when the key-down was withheld.
    const std::optional<QString> replaced = Filter(typed);
    if (!replaced) {
      FieldKeyPress(event);
      return;
    }
    event->accept();
    ActOn(*replaced);
  }

  void inputMethodEvent(QInputMethodEvent* event) override {
    // Characters composed by an input method (dead keys, compose, IBus)
    // come without a key event, and take the character route all the same.
    const QString commit = event->commitString();
    const std::optional<QString> replaced = commit.isEmpty() ? std::nullopt : Filter(commit);
    if (!replaced) {
      QLineEdit::inputMethodEvent(event);
      return;
    }
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(Printable(*replaced), event->replacementStart(),
                             event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
  }

  void contextMenuEvent(QContextMenuEvent* event) override {
    // QLineEdit's menu, its Paste (by QLineEdit's text for it in the user's
    // language) through Paste.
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

  void mouseReleaseEvent(QMouseEvent* event) override {
    // The middle button pastes the selection on X11.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
      event->accept();
      deselect();
      Paste(QClipboard::Selection);
      return;
    }
    QLineEdit::mouseReleaseEvent(event);
  }

  void dropEvent(QDropEvent* event) override {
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

  void resizeEvent(QResizeEvent* event) override {
    QLineEdit::resizeEvent(event);
    Fit();
  }

  void changeEvent(QEvent* event) override {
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

  void paintEvent(QPaintEvent* event) override {
    QLineEdit::paintEvent(event);
    if (!fit_.Cut()) return;
    // An ellipsis over each edge where the text goes on out of sight; the
    // painting above scrolled the text to the caret, as on the screen.
    const QRect contents = Contents();
    const QRect inner = contents.adjusted(kLineEditTextPadding, 0, -kLineEditTextPadding, 0);
    const int middle = inner.center().y();
    const bool cut_left = cursorPositionAt(QPoint(inner.left(), middle)) > 0;
    const bool cut_right = cursorPositionAt(QPoint(inner.right(), middle)) < text().size();
    const QString ellipsis(QChar(0x2026));
    const int width = fontMetrics().horizontalAdvance(ellipsis) + 2 + kLineEditTextPadding;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    for (const auto& [cut, left] : {std::pair{cut_left, contents.left()},
                                    std::pair{cut_right, contents.right() + 1 - width}}) {
      if (!cut) continue;
      const QRect mark(left, contents.top(), width, contents.height());
      painter.fillRect(mark, palette().color(QPalette::Base));
      painter.drawText(mark, Qt::AlignCenter, ellipsis);
    }
  }

 private:
  // The rectangle the text is clipped to; it starts and ends within the
  // padding inside it.
  QRect Contents() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
        .marginsRemoved(textMargins());
  }

  // Draws the text in the size that fit_ finds; the tooltip follows.
  void Fit() {
    const QString shown = text();
    // A font in points (pixel size -1) keeps its size.
    QFont sized = stored_font_;
    const FieldFit::Change change =
        fit_.Refit(Contents().width() - 2 * kLineEditTextPadding, [&](int size) {
          if (size > 0) sized.setPixelSize(size);
          return QFontMetrics(sized).horizontalAdvance(shown);
        });
    if (change.resized) {
      fitted_ = stored_font_;
      fitted_.setPixelSize(fit_.Size());
      // QLineEdit keeps the caret, the selection and its height through a
      // change of its font, the text centred.
      fitting_ = true;
      setFont(fitted_);
      fitting_ = false;
    }
    if (change.cut_changed) update();
    UpdateToolTip();
  }

  void UpdateToolTip() {
    const std::string tip = fit_.ToolTip(text().toStdString());
    if (tip.empty()) {
      setToolTip(QString());
      return;
    }
    // A tooltip label is as wide as its longest line: lines are broken to
    // fit the screen, less the label's frame and margins on either side.
    const QScreen* shown_on = screen();
    const int screen_width = shown_on != nullptr ? shown_on->availableGeometry().width()
                                                 : std::numeric_limits<int>::max();
    const int frame = style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this);
    const QFontMetrics metrics(QToolTip::font());
    const std::string wrapped = WrappedToWidth(
        tip, std::max(1, screen_width - 4 * (frame + 1) - 16),
        [&](std::string_view line) { return metrics.horizontalAdvance(QString::fromUtf8(line)); });
    // As rich text that keeps the breaks and every blank: a text that looks
    // like markup ("<b>1</b>") is still shown as typed.
    setToolTip(Qt::convertFromPlainText(QString::fromStdString(wrapped), Qt::WhiteSpaceNoWrap));
  }

  // QLineEdit's handling of a key, but a paste goes through Paste.
  void FieldKeyPress(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
      event->accept();
      Paste(QClipboard::Clipboard);
      return;
    }
    QLineEdit::keyPressEvent(event);
  }

  // Inserts the clipboard's text up to its first line break or NUL.
  void Paste(QClipboard::Mode mode) {
    if (isReadOnly()) return;
    const QString text = FirstLine(QGuiApplication::clipboard()->text(mode));
    // As QLineEdit pastes: an empty clipboard still replaces a selection.
    if (text.isEmpty() && !hasSelectedText()) return;
    insert(text);
  }

  // Runs KeyPress on each typed character, as one 8-bit key (ISO-8859-1,
  // "?" beyond it); nullopt when it replaced none.
  std::optional<QString> Filter(const QString& typed) {
    QString result;
    bool replaced = false;
    for (const char32_t character : typed.toUcs4()) {
      const char original = character < 0x100 ? static_cast<char>(character) : '?';
      char key = original;
      rules_.Deliver(&WindowEvents::KeyPress, field_, key);
      replaced |= key != original;
      if (key == original) {
        result += QString::fromUcs4(&character, 1);
      } else if (key != 0) {
        result += QChar(static_cast<unsigned char>(key));
      }
    }
    return replaced ? std::optional(result) : std::nullopt;
  }

  // Inserts the characters that KeyPress replaced, or acts on a control
  // character as its key does.
  void ActOn(const QString& characters) {
    QString pending;
    const auto insert_pending = [&] {
      if (!pending.isEmpty()) insert(pending);
      pending.clear();
    };
    for (const QChar character : characters) {
      if (character.unicode() >= 0x20 && character.unicode() != 0x7F) {
        pending.append(character);
        continue;
      }
      insert_pending();
      // Backspace (8), Ctrl+Backspace (127) and Ctrl with A, C, V, X or Z
      // act as their keys do; Enter, Escape and the rest change nothing.
      const char16_t code = character.unicode();
      const bool ctrl_letter = QStringView(u"\x01\x03\x16\x18\x1A").contains(character);
      if (!ctrl_letter && code != 0x08 && code != 0x7F) continue;
      QKeyEvent synthetic(QEvent::KeyPress, ctrl_letter ? code + 0x40 : Qt::Key_Backspace,
                          code == 0x08 ? Qt::NoModifier : Qt::ControlModifier, QString(character));
      FieldKeyPress(&synthetic);
    }
    insert_pending();
  }

  WindowRules& rules_;
  const int field_;
  bool replacing_ = false;
  // The font given to the field (setFont), and the size of it that Fit gave.
  QFont stored_font_;
  QFont fitted_;
  FieldFit fit_;
  bool fitting_ = false;  // inside Fit's change of the font
};

}  // namespace

QLineEdit* AddField(WindowRules& rules, int field, const FieldDescription& description,
                    QStyle* style, QWidget* form, int top) {
  auto* edit = new EditWidget(rules, field, form);
  if (style != nullptr) edit->setStyle(style);
  edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  edit->setFont(ToQFont(description.EditFont));
  QPalette palette = edit->palette();
  const QColor background = ToQColor(description.BackgroundColor);
  const QColor text = ToQColor(description.EditFont.FontColor);
  palette.setColor(QPalette::Base, background);
  palette.setColor(QPalette::Text, text);
  // The selection shows only while the window is active: Qt keeps it when
  // the window is deactivated, drawn unseen in these colours.
  palette.setColor(QPalette::Inactive, QPalette::Highlight, background);
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
  edit->setPalette(palette);
  const Bounds& bounds = description.BoundsRect;
  edit->setGeometry(bounds.Left, top + bounds.Top, bounds.Width, bounds.Height);
  return edit;
}

}  // namespace qt

std::string Window::Text(int field) const { return impl_->fields[field]->text().toStdString(); }

void Window::SetText(int field, std::string_view text) {
  const QString value = QString::fromUtf8(text);
  auto& widget = static_cast<qt::EditWidget&>(*impl_->fields[field]);
  // setText with the same text would still clear the selection, move the
  // caret and drop the undo history.
  if (value == widget.text()) return;
  const std::string said = impl_->Announcement(field, widget.text().toStdString(), text,
                                               impl_->labels[field]->text().toStdString());
  // Undo never takes a field back past the text it opens with (Shown).
  widget.ReplaceText(value, impl_->Shown());
  impl_->Announce(said);
}

}  // namespace toolkit
