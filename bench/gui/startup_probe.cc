// Starts a program on the X display and measures, from the moment before
// exec, when its first top-level window is mapped and when the pixel at
// (x, y) of the screen first shows the colour given (the window painted),
// then its resident memory a moment later. Ends the program with SIGTERM.
//
// Usage: startup_probe X Y RRGGBB PROGRAM [ARGUMENTS...]
// Prints: map_ms paint_ms rss_kib exit_code cpu_ms (the CPU time the program
// had used when its window was found painted)
// Run it on a display without a window manager, so that the program's window
// is a child of the root window.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "resident_size.h"

namespace {

double NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// CPU time all threads of the process have used so far, in milliseconds
// (the scheduler's nanosecond count of each thread).
double CpuMs(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  double total_ns = 0;
  if (DIR* directory = opendir(tasks.c_str())) {
    while (const dirent* entry = readdir(directory)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
      double run_ns = 0;
      if (stat >> run_ns) total_ns += run_ns;
    }
    closedir(directory);
  }
  return total_ns / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s X Y RRGGBB PROGRAM [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  const int x = std::atoi(argv[1]);
  const int y = std::atoi(argv[2]);
  const unsigned long colour = std::strtoul(argv[3], nullptr, 16);

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 2;
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const double start = NowMs();
  const pid_t child = fork();
  if (child == 0) {
    execv(argv[4], argv + 4);
    _exit(127);
  }

  double mapped = -1;
  while (mapped < 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && event.xmap.event == root) mapped = NowMs() - start;
  }
  double painted = -1;
  double cpu = -1;
  while (painted < 0) {
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image != nullptr) {
      if ((XGetPixel(image, 0, 0) & 0xFFFFFF) == colour) {
        painted = NowMs() - start;
        cpu = CpuMs(child);
      }
      XDestroyImage(image);
    }
    if (painted < 0) usleep(200);
    if (NowMs() - start > 20000) break;
  }
  usleep(300 * 1000);  // let start-up work after the first frame finish
  const long resident = ResidentKib(child);
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.2f %.2f %ld %d %.2f\n", mapped, painted, resident, code, cpu);
  XCloseDisplay(display);
  return 0;
}
