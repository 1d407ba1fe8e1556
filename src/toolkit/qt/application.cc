// Application on Qt 6: the loop, the end request, the error box, the icon, the
// end-of-session signals and the notice of changed regional settings.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "toolkit/qt/qt_backend.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace toolkit {
namespace qt {
namespace {

// The button of the mouse press being delivered (PressingButton).
Qt::MouseButton g_pressing_button = Qt::NoButton;
// The write end of the pipe from the end signals to the loop.
int g_signal_write_fd = -1;
// The signals that end the program in order: log-off and shut-down (SIGTERM,
// SIGHUP) and Ctrl+C in the terminal that started it (SIGINT).
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

void OnEndOfSession(int) {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_signal_write_fd, &byte, 1);
  errno = saved_errno;
}

// The program file: the executable itself, else what argv[0] names.
std::string ProgramPath(int argc, char** argv) {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && !executable.empty()) return executable.string();
  return argc > 0 && argv[0] != nullptr ? std::string(argv[0]) : std::string("mmmil");
}

}  // namespace

// QApplication with the loop's rules: it remembers which mouse button the
// press being delivered uses and passes on the notice of changed regional
// settings.
class QtApplication : public QApplication {
 public:
  QtApplication(int& argc, char** argv, LoopRules& loop) : QApplication(argc, argv), loop_(loop) {}

  // Throws nothing: the window's rules catch every failure of a handler,
  // and no exception may cross Qt's code back to the loop.
  bool notify(QObject* receiver, QEvent* event) noexcept override {
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const Qt::MouseButton outer_button = g_pressing_button;
    if (press) g_pressing_button = static_cast<QMouseEvent*>(event)->button();
    const bool handled = QApplication::notify(receiver, event);
    if (press) g_pressing_button = outer_button;
    return handled;
  }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LocaleChange && loop_.open_window != nullptr) {
      // Qt 6 on Linux passes on no notice when the user changes the regional
      // settings while the program runs; a change of Qt's own default locale
      // is the one that arrives here, and it is passed on as such a notice.
      loop_.open_window->Deliver(&WindowEvents::RegionalSettingsChanged);
    }
    return QApplication::event(event);
  }

 private:
  LoopRules& loop_;
};

Qt::MouseButton PressingButton() { return g_pressing_button; }

}  // namespace qt

Application::Application(int argc, char** argv, std::string_view desktop_entry)
    : impl_(std::make_unique<Impl>(argc, argv, qt::ProgramPath(argc, argv), desktop_entry)) {}

Application::~Application() = default;

int Application::Run() {
  if (impl_->StartLoop()) QApplication::exec();
  impl_->exit_code = impl_->EndLoop();
  return *impl_->exit_code;
}

void Application::Terminate() { impl_->Terminate(); }

Application::Impl::Impl(int argc_in, char** argv_in, std::string path,
                        std::string_view desktop_entry)
    : LoopRules(ApplicationTitle(path)), program_path(std::move(path)) {
  // Qt takes its options (-platform, -display, -style, -session) from the
  // arguments after the program's path, the only ones mmmil hands on.
  argv.push_back(program_path.data());
  for (int i = 1; i < argc_in; ++i) argv.push_back(argv_in[i]);
  argv.push_back(nullptr);
  argc = static_cast<int>(argv.size() - 1);
  // Qt's own frame on Wayland draws buttons that a dialog frame has not, and
  // to ask whether it may draw at all Qt loads its EGL buffer integration
  // and with it a graphics driver that the window never uses. Unless the
  // user chose Qt's frame settings, the compositor's frame or the window's
  // own caption bar takes its place.
  const bool frame_left_to_qt = qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION") ||
                                qEnvironmentVariableIsSet("QT_WAYLAND_DECORATION");
  if (!frame_left_to_qt) qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
  // The desktop entry's name is the window's Wayland app id and, as the
  // application's name, its X11 class.
  if (!desktop_entry.empty()) {
    const QString entry = QString::fromUtf8(desktop_entry);
    QGuiApplication::setDesktopFileName(entry);
    QCoreApplication::setApplicationName(entry);
  }
  app = std::make_unique<qt::QtApplication>(argc, argv.data(), *this);
  own_caption_bar = !frame_left_to_qt &&
                    QGuiApplication::platformName() == QStringLiteral("wayland") &&
                    !qt::CompositorDrawsFrames();
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt's own texts (the fields' context menu, the error box's button) in the
  // user's language where Qt has them; the window's own texts stay.
  qt_translator = std::make_unique<QTranslator>();
  if (qt_translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt_translator.get());
  }
  field_style.reset(QStyleFactory::create(QStringLiteral("Windows")));

  // The format is named, or QIcon would read the MIME database and load
  // every image format plugin to find out.
  QPixmap icon;
  if (icon.load(QStringLiteral(":/MAINICON"), "PNG") ||
      icon.load(QStringLiteral(":/MAINICON"), "ICO")) {
    QApplication::setWindowIcon(QIcon(icon));
  }

  // Log-off, shut-down and Ctrl+C end the program in order, with exit code
  // 0: the signal only writes a byte, and the loop turns it into Terminate.
  if (pipe2(signal_fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    qt::g_signal_write_fd = signal_fds[1];
    signal_notifier = std::make_unique<QSocketNotifier>(signal_fds[0], QSocketNotifier::Read);
    QObject::connect(signal_notifier.get(), &QSocketNotifier::activated, [this] {
      char bytes[16];
      while (read(signal_fds[0], bytes, sizeof bytes) > 0) {
      }
      Terminate();
    });
    for (const int end_signal : qt::kEndSignals) {
      // A signal ignored at the start stays ignored, as asked: SIGHUP under
      // nohup, SIGINT for a background job of a non-interactive shell.
      struct sigaction inherited = {};
      if (sigaction(end_signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
        continue;
      }
      signal(end_signal, qt::OnEndOfSession);  // glibc's: interrupted calls restart
    }
  }
}

// After the window is gone, before QApplication.
Application::Impl::~Impl() {
  CloseHandlers();
  if (signal_fds[0] >= 0) {
    // The program is ending in order already: a signal's default action
    // would now turn exit code 0 into a kill.
    for (const int end_signal : qt::kEndSignals) signal(end_signal, SIG_IGN);
    signal_notifier.reset();
    close(signal_fds[0]);
    close(signal_fds[1]);
    qt::g_signal_write_fd = -1;
  }
  // Qt 6.4 on Wayland can hang for good while it takes its connection down:
  // the main thread waits for Qt's event thread, which waits in
  // wl_display_read_events for a read that no thread makes. After the loop
  // the window is gone and the program has ended in order, so the process
  // ends here with the loop's exit code; the compositor drops the connection.
  if (exit_code.has_value() && QGuiApplication::platformName() == QStringLiteral("wayland")) {
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build still checks for leaks, as at a normal end.
    __lsan_do_leak_check();
#endif
    std::_Exit(*exit_code);
  }
}

void Application::Impl::ShowWindowAtStart() { static_cast<Window::Impl*>(open_window)->Show(); }

void Application::Impl::PostEndRequest() {
  // The loop takes it after the events already waiting; no handler runs
  // after that.
  const auto take = [this] {
    if (TakeEndRequest()) QCoreApplication::exit(0);
  };
  QMetaObject::invokeMethod(app.get(), take, Qt::QueuedConnection);
}

void Application::Impl::ShowErrorBox(const std::string& text) {
  QWidget* parent = QApplication::activeWindow();
  if (parent == nullptr && open_window != nullptr) {
    parent = static_cast<Window::Impl*>(open_window)->form.get();
  }
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(Title()),
                  QString::fromStdString(text), QMessageBox::Ok, parent);
  box.exec();
}

int ScreenPixelsPerInch() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 96;
}

}  // namespace toolkit
