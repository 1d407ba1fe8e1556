// The resident size of a process, which both start-up probes report.
#pragma once

#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <string>

// VmRSS of /proc/PID/status in KiB, or -1 when the process is gone.
inline long ResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}
