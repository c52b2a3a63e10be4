// A stand-in fileecho processor that writes down what it was started with, for the test that
// starts plain commands both directly and through /bin/sh: its arguments, current directory,
// environment, open descriptors, signal settings, process, group, parent and parent-death signal,
// into the file that HATCHLET_TEST_RECORD names. Its exit code follows from its arguments, and an
// argument "terminate" ends it by SIGTERM, so that the exit code the run acts on is compared too.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Every byte readable, and each text closed, so that two records differ where the inputs do.
std::string Shown(const std::string& text) {
  std::string shown = "[";
  for (unsigned char c : text) {
    if (c > ' ' && c < 0x7F && c != '\\' && c != ']') {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return shown + "]";
}

std::string StatusLine(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return line;
  }
  return std::string(field) + " ?";
}

std::string Descriptors() {
  std::string listed;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return "fd ?\n";
  std::vector<int> fds;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    int fd = std::atoi(entry->d_name);
    if (fd != dirfd(dir)) fds.push_back(fd);
  }
  closedir(dir);
  std::sort(fds.begin(), fds.end());
  for (int fd : fds) {
    char target[4096];
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = readlink(link.c_str(), target, sizeof target);
    int flags = fcntl(fd, F_GETFL);
    listed += "fd " + std::to_string(fd) + " " +
              Shown(n > 0 ? std::string(target, static_cast<size_t>(n)) : "?") + " flags " +
              std::to_string(flags & (O_ACCMODE | O_APPEND | O_NONBLOCK)) + "\n";
  }
  return listed;
}

}  // namespace

int main(int argc, char** argv) {
  std::string record;
  int sum = 0;
  for (int i = 0; i < argc; ++i) {
    record += "arg " + Shown(argv[i]) + "\n";
    for (const char* p = argv[i]; i > 0 && *p != '\0'; ++p) sum += static_cast<unsigned char>(*p);
  }
  char* cwd = getcwd(nullptr, 0);
  record += "cwd " + Shown(cwd != nullptr ? cwd : "?") + "\n";
  std::free(cwd);
  std::vector<std::string> environment;
  for (char** p = environ; *p != nullptr; ++p) environment.push_back(*p);
  std::sort(environment.begin(), environment.end());
  for (const std::string& entry : environment) record += "env " + Shown(entry) + "\n";
  record += Descriptors();
  record += StatusLine("SigIgn:") + "\n" + StatusLine("SigBlk:") + "\n";
  int death_signal = 0;
  prctl(PR_GET_PDEATHSIG, &death_signal);
  record += "group " + std::to_string(getpgrp()) + "\n";
  record += "pid " + std::to_string(getpid()) + "\n";
  record += "parent " + std::to_string(getppid()) + "\n";
  record += "death signal " + std::to_string(death_signal) + "\n";

  const char* record_file = std::getenv("HATCHLET_TEST_RECORD");
  if (record_file == nullptr) return 99;
  std::ofstream(record_file, std::ios::binary | std::ios::trunc) << record;
  if (argc > 1 && std::strcmp(argv[1], "terminate") == 0) raise(SIGTERM);
  return sum % 4;
}
