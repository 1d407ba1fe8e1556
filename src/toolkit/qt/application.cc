// Application on Qt 6: the loop, the end request, the error box, the icon and
// the end-of-session signals.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleFactory>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "toolkit/qt/qt_backend.h"
#include "toolkit/rules.h"

namespace toolkit {
namespace qt {
namespace {

QtApplication* g_app = nullptr;
// The write end of the socket pair that turns SIGTERM, SIGHUP and SIGINT
// into an event of the loop.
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

QtApplication::QtApplication(int& argc, char** argv, Application& owner)
    : QApplication(argc, argv), owner_(owner) {
  g_app = this;
}

QtApplication& App() { return *g_app; }

bool QtApplication::notify(QObject* receiver, QEvent* event) {
  const bool press =
      event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
  const Qt::MouseButton outer_button = pressing_button_;
  if (press) pressing_button_ = static_cast<QMouseEvent*>(event)->button();
  bool handled = false;
  try {
    handled = QApplication::notify(receiver, event);
  } catch (...) {
    // Handlers are called through Application::CallHandler, which reports
    // their failures; this catches what escapes from anywhere else, so that
    // the loop goes on in any case.
    owner_.HandleException(std::current_exception());
  }
  if (press) pressing_button_ = outer_button;
  return handled;
}

bool QtApplication::event(QEvent* event) {
  if (event->type() == kTerminateEvent) {
    // The loop of Run takes the request here: from now on no handler runs.
    if (Backend::TakeEndRequest(owner_)) QCoreApplication::exit(0);
    return true;
  }
  if (event->type() == QEvent::LocaleChange) {
    // Qt 6 on Linux passes on no notice when the user changes the regional
    // settings while the program runs; a change of Qt's own default locale is
    // the one that arrives here, and it is passed on as such a notice.
    owner_.CallHandler(owner_.OnRegionalSettingsChange);
  }
  return QApplication::event(event);
}

}  // namespace qt

Application::Application(int argc, char** argv) : impl_(std::make_unique<Impl>()) {
  impl_->program_path = qt::ProgramPath(argc, argv);
  // Qt takes its own options (-platform, -display, -style, ...) from the
  // arguments after the program's path; the program mmmil hands on only
  // those that choose the platform, the display, the style and the session.
  impl_->argv.push_back(impl_->program_path.data());
  for (int i = 1; i < argc; ++i) impl_->argv.push_back(argv[i]);
  impl_->argv.push_back(nullptr);
  impl_->argc = static_cast<int>(impl_->argv.size() - 1);
  impl_->app = std::make_unique<qt::QtApplication>(impl_->argc, impl_->argv.data(), *this);
  QApplication::setQuitOnLastWindowClosed(false);
  title_ = ApplicationTitle(impl_->program_path);
  impl_->field_style.reset(QStyleFactory::create(QStringLiteral("Windows")));
}

Application::~Application() { DestroyForms(); }

// After the forms are gone (Application's destructor), before QApplication.
Application::Impl::~Impl() {
  if (signal_fds[0] >= 0) {
    // The program is ending in order already: a signal from now on is
    // ignored, since its default action would end the process before it
    // has exited and turn exit code 0 into a kill.
    for (const int end_signal : qt::kEndSignals) signal(end_signal, SIG_IGN);
    signal_notifier.reset();
    close(signal_fds[0]);
    close(signal_fds[1]);
    qt::g_signal_write_fd = -1;
  }
}

void Application::Initialize() {
  // The format is named: for a resource name without a suffix, QIcon would
  // read the MIME database and load every image format plugin to find out.
  QPixmap icon;
  if (icon.load(QStringLiteral(":/MAINICON"), "PNG") ||
      icon.load(QStringLiteral(":/MAINICON"), "ICO")) {
    QApplication::setWindowIcon(QIcon(icon));
  }

  // Log-off, shut-down and Ctrl+C end the program in order, with exit code
  // 0: the signal only writes a byte, and the loop turns it into Terminate.
  if (impl_->signal_fds[0] < 0 &&
      socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, impl_->signal_fds) == 0) {
    fcntl(impl_->signal_fds[0], F_SETFL, O_NONBLOCK);
    fcntl(impl_->signal_fds[1], F_SETFL, O_NONBLOCK);
    qt::g_signal_write_fd = impl_->signal_fds[0];
    impl_->signal_notifier =
        std::make_unique<QSocketNotifier>(impl_->signal_fds[1], QSocketNotifier::Read);
    QObject::connect(impl_->signal_notifier.get(), &QSocketNotifier::activated, [this] {
      char bytes[16];
      while (read(impl_->signal_fds[1], bytes, sizeof bytes) > 0) {
      }
      Terminate();
    });
    struct sigaction action = {};
    action.sa_handler = qt::OnEndOfSession;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int end_signal : qt::kEndSignals) sigaction(end_signal, &action, nullptr);
  }
}

void Application::ShowMainFormAtStart() {
  if (main_form_ != nullptr) main_form_->Show();
}

void Application::RunLoop() { QApplication::exec(); }

void Application::PostEndRequest() {
  // The loop takes it after the events already waiting (QtApplication::event).
  QCoreApplication::postEvent(impl_->app.get(), new QEvent(qt::kTerminateEvent));
}

void Application::ShowErrorBox(const std::string& text) {
  QWidget* parent = QApplication::activeWindow();
  if (parent == nullptr && main_form_ != nullptr) parent = Backend::Of(*main_form_).widget.get();
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(title_),
                  QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                  QMessageBox::Ok, parent);
  box.exec();
}

void Application::ProcessMessages() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

int ScreenPixelsPerInch() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 96;
}

TextExtent MeasureText(const Font& font, std::string_view text) {
  const QFontMetrics metrics(qt::ToQFont(font));
  const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  return TextExtent{metrics.horizontalAdvance(string), metrics.height()};
}

}  // namespace toolkit
