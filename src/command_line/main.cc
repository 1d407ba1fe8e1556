// The program mmmil answers its own options (command_line.h) without loading
// the window, and otherwise starts the window program, which lies beside it
// by a fixed rule: on Linux MMMIL_WINDOW_PROGRAM relative to this program's
// own directory, on Windows mmmil.exe in the same folder as this mmmil.com.
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/command_line.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#endif

namespace {

#ifdef _WIN32

// The system's words for an error code, without the line end and the full
// stop that end them.
std::string SystemReason(DWORD code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason(text != nullptr ? text : "", length);
  LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == '.' || reason.back() == ' ')) {
    reason.pop_back();
  }
  return reason;
}

class HandleInput : public command_line::Input {
 public:
  HandleInput() : handle_(GetStdHandle(STD_INPUT_HANDLE)), type_(GetFileType(handle_)) {}
  std::ptrdiff_t Read(char* buffer, std::size_t size) override {
    if (ended_) return 0;
    DWORD count = 0;
    const DWORD wanted = size > 1u << 30 ? 1u << 30 : static_cast<DWORD>(size);
    if (!ReadFile(handle_, buffer, wanted, &count, nullptr)) {
      // The writer of a pipe has closed it: the end of the input.
      failure_ = GetLastError();
      return failure_ == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    // Ctrl+Z at the start of a line typed into the console ends the input.
    if (type_ == FILE_TYPE_CHAR && count > 0 && buffer[0] == '\x1a') {
      ended_ = true;
      return 0;
    }
    return static_cast<std::ptrdiff_t>(count);
  }
  bool WouldBlock() override {
    if (type_ == FILE_TYPE_DISK) return false;
    if (type_ == FILE_TYPE_PIPE) {
      DWORD available = 0;
      return PeekNamedPipe(handle_, nullptr, 0, nullptr, &available, nullptr) && available == 0;
    }
    return true;
  }
  std::string FailureReason() const override { return SystemReason(failure_); }

 private:
  HANDLE handle_;
  DWORD type_;
  bool ended_ = false;
  DWORD failure_ = 0;
};

class HandleOutput : public command_line::Output {
 public:
  explicit HandleOutput(DWORD which) : handle_(GetStdHandle(which)) {}
  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD count = 0;
      const DWORD wanted = bytes.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(bytes.size());
      if (!WriteFile(handle_, bytes.data(), wanted, &count, nullptr)) {
        failure_ = GetLastError();
        return false;
      }
      if (count == 0) {
        failure_ = 0;
        return false;
      }
      bytes.remove_prefix(count);
    }
    return true;
  }
  std::string FailureReason() const override {
    return failure_ != 0 ? SystemReason(failure_) : std::string();
  }

 private:
  HANDLE handle_;
  DWORD failure_ = 0;
};

// Starts mmmil.exe from this program's folder and returns at once: a window
// program does not hold the console.
int StartWindow(const command_line::Request& /*request*/, command_line::Output& error) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return 127;
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  path.resize(path.find_last_of(L'\\') + 1);
  path += L"mmmil.exe";
  std::wstring command = L"\"" + path + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  STARTUPINFOW own{};
  own.cb = sizeof own;
  GetStartupInfoW(&own);
  if (own.dwFlags & STARTF_USESHOWWINDOW) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = own.wShowWindow;
  }
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    const DWORD code = GetLastError();
    error.Write("mmmil: cannot start mmmil.exe beside mmmil.com" +
                std::string(command_line::kLineEnd));
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? 127 : 126;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}

#else

class FdInput : public command_line::Input {
 public:
  std::ptrdiff_t Read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t count = read(STDIN_FILENO, buffer, size);
      if (count >= 0) return count;
      if (errno != EINTR) {
        failure_ = errno;
        return -1;
      }
    }
  }
  bool WouldBlock() override {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) == 0;
  }
  std::string FailureReason() const override {
    return failure_ != 0 ? std::strerror(failure_) : std::string();
  }

 private:
  int failure_ = 0;
};

class FdOutput : public command_line::Output {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t count = write(fd_, bytes.data(), bytes.size());
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) {
        failure_ = count < 0 ? errno : 0;
        return false;
      }
      bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
  }
  std::string FailureReason() const override {
    return failure_ != 0 ? std::strerror(failure_) : std::string();
  }

 private:
  int fd_;
  int failure_ = 0;
};

// Tells whether the window can find a display: Qt's X11 or Wayland platform
// needs DISPLAY or WAYLAND_DISPLAY, unless a platform or a display is named
// (QT_QPA_PLATFORM, -platform, -display), which Qt then takes as given.
bool DisplayNamed(const command_line::Request& request) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  for (const std::string& argument : request.window_arguments) {
    if (argument == "-platform" || argument == "-display") return true;
  }
  return false;
}

// Replaces this process by the window program, with the window options as
// its arguments. The window program is found from this program's own file
// (/proc/self/exe), never through PATH or the environment.
int StartWindow(const command_line::Request& request, command_line::Output& error) {
  // Without a display Qt would abort, with a core file where those are on.
  if (!DisplayNamed(request)) {
    error.Write(
        "mmmil: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
        "'mmmil --help' shows how to convert in a terminal\n");
    return command_line::kExitNoDisplay;
  }
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
    error.Write("mmmil: cannot find the program's own file in /proc/self/exe\n");
    return 127;
  }
  path.resize(static_cast<std::size_t>(length));
  path.resize(path.rfind('/') + 1);
  path += MMMIL_WINDOW_PROGRAM;
  std::vector<char*> arguments;
  arguments.push_back(path.data());
  std::vector<std::string> window_arguments = request.window_arguments;
  for (std::string& argument : window_arguments) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  execv(path.c_str(), arguments.data());
  const int code = errno;
  error.Write("mmmil: cannot start the window program " + command_line::Quoted(path) + ": " +
              std::strerror(code) + "\n");
  return code == ENOENT ? 127 : 126;
}

#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : argc), argv + argc);
#ifdef _WIN32
  HandleInput input;
  HandleOutput output(STD_OUTPUT_HANDLE);
  HandleOutput error(STD_ERROR_HANDLE);
#else
  FdInput input;
  FdOutput output(STDOUT_FILENO);
  FdOutput error(STDERR_FILENO);
#endif
  try {
    const command_line::Request request = command_line::ParseArguments(arguments);
    if (request.action == command_line::Request::Action::kWindow) {
      return StartWindow(request, error);
    }
    return command_line::Run(request, input, output, error);
  } catch (const std::bad_alloc&) {
    error.Write("mmmil: out of memory" + std::string(command_line::kLineEnd));
    return command_line::kExitTrouble;
  }
}
