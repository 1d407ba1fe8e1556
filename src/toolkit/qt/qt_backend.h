// The Qt 6 Widgets backend of the toolkit: the widgets behind Application and
// Window, and the mapping of Qt's keys to key codes and typed characters.
// Included by the backend's sources and its test seam only.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/rules.h"
#include "toolkit/window.h"

class QSocketNotifier;
class QStyle;
class QTranslator;

namespace toolkit::qt {

// QApplication with the loop's rules: it remembers which mouse button the
// press being delivered uses (a focus move caused by a left press selects
// nothing), takes the end request and passes on the notice of changed
// regional settings.
class QtApplication : public QApplication {
 public:
  QtApplication(int& argc, char** argv, LoopRules& loop);

  // Throws nothing: the window's rules catch every failure of a handler,
  // and no exception may cross Qt's code back to the loop.
  bool notify(QObject* receiver, QEvent* event) noexcept override;
  // The button of the mouse press being delivered, NoButton outside one.
  Qt::MouseButton PressingButton() const { return pressing_button_; }

 protected:
  bool event(QEvent* event) override;

 private:
  LoopRules& loop_;
  Qt::MouseButton pressing_button_ = Qt::NoButton;
};

// The event that ends the loop; Terminate posts it.
inline constexpr QEvent::Type kTerminateEvent = static_cast<QEvent::Type>(QEvent::User + 1);

// The window's top-level widget: its close and its destruction by another X
// client end the application; a request to maximise it or make it full
// screen is turned down.
class FormWidget : public QWidget {
 public:
  explicit FormWidget(WindowRules& rules) : rules_(rules) {}
  // Shows the window; at its first exposure, once the window manager's frame
  // is known, moves the frame wholly into the work area of its screen.
  void ShowInsideWorkArea();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool nativeEvent(const QByteArray& event_type, void* message, qintptr* result) override;
  void changeEvent(QEvent* event) override;

 private:
  WindowRules& rules_;
};

// Whether the Wayland compositor draws the frame of a window that asks it to:
// its registry offers the xdg-decoration protocol (KWin's does; mutter's and
// weston's do not). False where no compositor answers.
bool CompositorDrawsFrames();

// The caption bar that the window draws itself on Wayland where the
// compositor draws no frame, as a dialog frame's: the caption, cut at its end
// with an ellipsis when too long, and a close button that closes the window.
// Dragging the bar moves the window; a double click leaves it as it is.
class CaptionBar : public QWidget {
 public:
  static constexpr int kHeight = 18;
  // Spans the top of form, whose client area begins below it.
  explicit CaptionBar(QWidget* form);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QWidget* close_;
};

class EditWidget : public QLineEdit {
 public:
  EditWidget(WindowRules& rules, int field, QWidget* parent);

  // A text replaced by Window::SetText, as one edit that Undo takes back
  // when undoable, else as the bottom of the undo history; Changed follows
  // once the caret is at the start.
  void ReplaceText(const QString& text, bool undoable);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The width in pixels that the text has inside the frame and the margins.
  int InnerWidth() const;
  // Draws the text in the size that fit_ finds for it; caret and selection
  // stay. Then the tooltip follows.
  void Fit();
  // The tooltip shows the text (FieldFit::ToolTip) while it is cut.
  void UpdateToolTip();
  // QLineEdit's own handling of a key, except that a paste goes through
  // Paste.
  void FieldKeyPress(QKeyEvent* event);
  // Inserts the clipboard's text up to its first line break or NUL.
  void Paste(QClipboard::Mode mode);
  // Runs KeyPress on each typed character; nullopt when it replaced none.
  std::optional<QString> Filter(const QString& typed);
  // What the field does with characters that KeyPress has replaced.
  void ActOn(const QString& characters);

  WindowRules& rules_;
  const int field_;
  bool replacing_ = false;
  // The font given to the field (setFont), in its stored size; fitted_ is
  // the size of it that Fit last gave the field.
  QFont stored_font_;
  QFont fitted_;
  FieldFit fit_;
  bool fitting_ = false;  // inside Fit's change of the font
};

QtApplication& App();
// The font asked for, or its metric substitute where the face is missing.
QFont ToQFont(const Font& font);
QColor ToQColor(const Color& color);

// The colour of a widget's face or of its text. An RGB colour is set in the
// widget's palette; a system colour (clBtnFace, clWindowText) makes the
// widget draw with the role of the application's palette that stands for
// it, which Qt keeps up to date through every change of that palette (a
// switch between a light and a dark theme).
void SetFaceColor(QWidget& widget, const Color& color);
void SetTextColor(QWidget& widget, const Color& color);

// The key code of a key-down (WindowEvents::KeyDown): kKeyEscape for
// Escape, the one code kOtherKey for every other key, since the program
// reads Escape alone.
inline constexpr std::uint16_t kOtherKey = 255;
std::uint16_t KeyCodeOf(int key);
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
// One typed character as the 8-bit key of KeyPress.
char KeyPressCharacter(char32_t character);

}  // namespace toolkit::qt

namespace toolkit {

struct Application::Impl final : LoopRules {
  Impl(int argc, char** argv, std::string program_path, std::string_view desktop_entry);
  ~Impl() override;

  void ShowWindowAtStart() override;
  void PostEndRequest() override;
  void ShowErrorBox(const std::string& text) override;

  std::string program_path;
  int argc = 1;
  std::vector<char*> argv;  // argc entries and a null pointer
  std::unique_ptr<qt::QtApplication> app;
  std::unique_ptr<QTranslator> qt_translator;  // Qt's texts in the user's language
  std::unique_ptr<QStyle> field_style;         // the sunken three-dimensional border
  // On Wayland where the compositor draws no frame: the window draws its own
  // caption bar (CaptionBar) above its client area.
  bool own_caption_bar = false;
  int signal_fds[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> signal_notifier;
  // What Run returned, once its loop has ended.
  std::optional<int> exit_code;
};

struct Window::Impl final : WindowRules {
  Impl(Application::Impl& application, const WindowDescription& description, WindowEvents& events);
  ~Impl() override;

  void SelectAll(int field) override;
  // Has a screen reader say said (an Announcement); nothing for an empty
  // one.
  void Announce(const std::string& said);
  // Shows the window at its place and activates it.
  void Show();

  // The fields and labels are children of the form's widget, deleted with it.
  std::unique_ptr<qt::FormWidget> form;
  qt::EditWidget* fields[2] = {};
  QLabel* labels[2] = {};
  QWidget* announcement = nullptr;  // shown anew for each announcement
};

}  // namespace toolkit
