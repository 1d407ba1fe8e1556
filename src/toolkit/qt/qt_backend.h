// The Qt 6 Widgets backend of the toolkit: its Application::Impl and
// Window::Impl, and what more than one of its sources uses. Included by the
// backend's sources and its test seam only.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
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

class QtApplication;
// The button of the mouse press being delivered, NoButton outside one: a
// focus move caused by a left press selects nothing.
Qt::MouseButton PressingButton();

// The font asked for, or its metric substitute where the face is missing.
QFont ToQFont(const Font& font);
QColor ToQColor(const Color& color);

// Field `field` of the window on form, top pixels below the description's
// place (under the caption bar, if any).
QLineEdit* AddField(WindowRules& rules, int field, const FieldDescription& description,
                    QStyle* style, QWidget* form, int top);

// Whether the Wayland compositor draws the frame of a window that asks it to:
// its registry offers the xdg-decoration protocol (KWin's does; mutter's and
// weston's do not). False where no compositor answers.
bool CompositorDrawsFrames();
// The caption bar, with a close button, that the window draws itself on
// Wayland where the compositor draws no frame, across the top of form.
inline constexpr int kCaptionBarHeight = 18;
QWidget* AddCaptionBar(QWidget* form);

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
  bool own_caption_bar = false;                // drawn by the window (AddCaptionBar)
  int signal_fds[2] = {-1, -1};                // the pipe from the end signals to the loop
  std::unique_ptr<QSocketNotifier> signal_notifier;
  std::optional<int> exit_code;  // what Run returned, once its loop has ended
};

struct Window::Impl final : WindowRules {
  Impl(Application::Impl& application, const WindowDescription& description, WindowEvents& events);
  ~Impl() override;

  void SelectAll(int field) override;
  // Has a screen reader say said (an Announcement), if not empty.
  void Announce(const std::string& said);
  // Shows the window at its place and activates it.
  void Show();

  // The fields and labels are children of the form's widget, deleted with it.
  std::unique_ptr<QWidget> form;
  QLineEdit* fields[2] = {};
  QLabel* labels[2] = {};
  QWidget* announcement = nullptr;  // shown anew for each announcement
};

}  // namespace toolkit
