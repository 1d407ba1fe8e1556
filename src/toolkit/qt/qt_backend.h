// The Qt 6 Widgets backend of the toolkit: the widgets behind Application,
// Form, Edit and Label, and the mapping of Qt's keys to virtual-key codes and
// typed characters. Included by the backend's sources and its test seam only.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/toolkit.h"

class QSocketNotifier;
class QStyle;

namespace toolkit::qt {

// QApplication with the application object's event rules: it remembers which
// mouse button the press being delivered uses (a focus move caused by a left
// press selects nothing) and reports a failure that escapes an event.
class QtApplication : public QApplication {
 public:
  QtApplication(int& argc, char** argv, Application& owner);

  bool notify(QObject* receiver, QEvent* event) override;
  // The button of the mouse press being delivered, NoButton outside one.
  Qt::MouseButton PressingButton() const { return pressing_button_; }

 protected:
  bool event(QEvent* event) override;

 private:
  Application& owner_;
  Qt::MouseButton pressing_button_ = Qt::NoButton;
};

// The event that ends the loop; Terminate posts it.
inline constexpr QEvent::Type kTerminateEvent = static_cast<QEvent::Type>(QEvent::User + 1);

class FormWidget : public QWidget {
 public:
  explicit FormWidget(Form& form);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool nativeEvent(const QByteArray& event_type, void* message, qintptr* result) override;

 private:
  Form& form_;
};

class EditWidget : public QLineEdit {
 public:
  EditWidget(Edit& edit, QWidget* parent);

  // A text replaced by Edit::SetText, as one edit that Undo takes back;
  // OnChange follows once the caret is at the start.
  void ReplaceText(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The width in pixels that the text has inside the frame and the margins.
  int InnerWidth() const;
  // The tooltip shows the whole text while it does not fit (edit_tooltip.cc).
  void UpdateToolTip();
  // QLineEdit's own handling of a key, except that a paste goes through
  // Paste.
  void FieldKeyPress(QKeyEvent* event);
  // Inserts the clipboard's text up to its first line break or NUL.
  void Paste(QClipboard::Mode mode);
  // Runs OnKeyPress on each typed character; nullopt when it replaced none.
  std::optional<QString> Filter(const QString& typed);
  // What the field does with characters that OnKeyPress has replaced.
  void ActOn(const QString& characters);
  void Changed();

  Edit& edit_;
  bool replacing_ = false;
};

}  // namespace toolkit::qt

// ---------------------------------------------------------------------------
// Impl of the toolkit's classes.

namespace toolkit {

struct Application::Impl {
  ~Impl();

  std::string program_path;
  int argc = 1;
  std::vector<char*> argv;  // argc entries and a null pointer
  std::unique_ptr<qt::QtApplication> app;
  std::unique_ptr<QStyle> field_style;  // the sunken three-dimensional border
  int signal_fds[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> signal_notifier;
};

struct Form::Impl {
  std::unique_ptr<qt::FormWidget> widget;
};

struct Edit::Impl {
  QPointer<qt::EditWidget> widget;
};

struct Label::Impl {
  QPointer<QLabel> widget;
};

}  // namespace toolkit

namespace toolkit::qt {

// ---------------------------------------------------------------------------
// Mapping.

QtApplication& App();
// The font asked for, or its metric substitute where the face is missing.
QFont ToQFont(const Font& font);
QColor ToQColor(const Color& color);

// A palette role of a widget and the toolkit's colour for it.
struct RoleColor {
  QPalette::ColorRole role;
  Color color;
};
// Sets the widget's roles to their colours, now and again after every change
// of the application's palette, so that system colours (clBtnFace,
// clWindowText) follow the user's colour scheme as it changes.
void FollowColors(QWidget& widget, std::vector<RoleColor> colors);

// The virtual-key code of a key (vkNoMapping when it has none).
std::uint16_t VirtualKeyOf(int key, Qt::KeyboardModifiers modifiers);
ShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers);
// The characters a key press types into an edit field: control characters
// for Backspace (8), Enter (13), Escape (27) and Ctrl with a letter (1 to
// 26), else the printable characters of the key's text; none for a menu key.
QString TypedCharacters(int key, Qt::KeyboardModifiers modifiers, const QString& text);
// True while Alt (or Meta) is held without Ctrl and without AltGr: the key is
// then a menu key and types nothing, as in the system's edit field, where
// Alt+B inserts no "b". AltGr, and Ctrl+Alt where a platform reports AltGr
// so, still type their characters ("@", "€" on a German layout).
bool IsMenuKey(Qt::KeyboardModifiers modifiers);
// True for a menu key that would type a character without its Alt: the
// field must not see it, since QLineEdit would insert that character.
bool TypesAsMenuKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);
// False for the C0 and C1 control characters and DEL.
bool IsPrintable(char32_t character);
// One typed character as the 8-bit key of OnKeyPress.
char KeyPressCharacter(char32_t character);

// ---------------------------------------------------------------------------
// Accessibility.

// Presents every form's window to assistive technology as a dialog named by
// its caption. Idempotent.
void InstallAccessibleRoles();

}  // namespace toolkit::qt
