// Starts a program on the Wayland display (WAYLAND_DISPLAY) and measures,
// from the moment before exec, when it first commits a surface with a buffer
// attached (its window's first frame handed to the compositor), then its
// resident memory a moment later and whether a graphics driver is mapped.
// Ends the program with SIGTERM.
//
// Usage: wayland_probe PROGRAM [ARGUMENTS...]
// Prints: commit_ms rss_kib exit_code drivers (drivers: the number of mapped
// files of Mesa's dri/ drivers and its EGL library)
//
// The program's requests are read from libwayland's own log of them
// (WAYLAND_DEBUG=client on standard error), which stamps each with the
// wall clock in microseconds, modulo 2^32.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "resident_size.h"

namespace {

// The wall clock as libwayland stamps its log: microseconds modulo 2^32.
std::uint32_t StampNow() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::uint32_t>(now.tv_sec * 1000000LL + now.tv_nsec / 1000);
}

int MappedDrivers(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> files;
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("/dri/") != std::string::npos || line.find("libEGL_mesa") != std::string::npos) {
      files.insert(line.substr(line.find('/')));
    }
  }
  return static_cast<int>(files.size());
}

// The stamp of a log line "[1234567.890]  -> ...", in microseconds.
bool ReadStamp(const std::string& line, std::uint32_t& stamp) {
  unsigned milliseconds = 0, microseconds = 0;
  if (std::sscanf(line.c_str(), "[%u.%u]", &milliseconds, &microseconds) != 2) return false;
  stamp = static_cast<std::uint32_t>(milliseconds * 1000u + microseconds);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  int log_pipe[2];
  if (pipe(log_pipe) != 0) return 2;
  const std::uint32_t start = StampNow();
  const pid_t child = fork();
  if (child == 0) {
    setenv("WAYLAND_DEBUG", "client", 1);
    dup2(log_pipe[1], STDERR_FILENO);
    close(log_pipe[0]);
    close(log_pipe[1]);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  close(log_pipe[1]);
  FILE* log = fdopen(log_pipe[0], "r");

  // A surface with a buffer attached since its last commit; its commit is
  // the first frame.
  std::set<std::string> attached;
  double committed = -1;
  char buffer[4096];
  while (committed < 0 && std::fgets(buffer, sizeof buffer, log) != nullptr) {
    const std::string line = buffer;
    const std::size_t surface = line.find("-> wl_surface@");
    if (surface == std::string::npos) continue;
    const std::size_t dot = line.find('.', surface);
    const std::string name = line.substr(surface + 3, dot - surface - 3);
    const std::string request = line.substr(dot + 1);
    if (request.rfind("attach(wl_buffer@", 0) == 0) attached.insert(name);
    std::uint32_t stamp = 0;
    if (request.rfind("commit()", 0) == 0 && attached.count(name) != 0 && ReadStamp(line, stamp)) {
      committed = static_cast<std::uint32_t>(stamp - start) / 1000.0;
    }
  }
  // The log goes on: it is drained, so that the program never blocks on it.
  std::FILE* drain = log;
  const pid_t drainer = fork();
  if (drainer == 0) {
    while (std::fgets(buffer, sizeof buffer, drain) != nullptr) {
    }
    _exit(0);
  }
  std::fclose(log);
  usleep(300 * 1000);  // let start-up work after the first frame finish
  const long resident = ResidentKib(child);
  const int drivers = MappedDrivers(child);
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  waitpid(drainer, nullptr, 0);
  std::printf("%.2f %ld %d %d\n", committed, resident, code, drivers);
  return 0;
}
