// What the end-to-end suite needs of another Windows process, built with the W32 build and run
// under wine beside it:
//   w32_helper open FILE     holds FILE open for reading, sharing reading alone (a backup tool)
//   w32_helper lock FILE     holds an exclusive LockFileEx lock on all of FILE, as a run does
//   w32_helper env NAME=VALUE PROGRAM ARGS...   runs PROGRAM with NAME set to VALUE (removed when
//                            VALUE is empty), and ends with its exit code
// The holders print "held" once they hold, and let go when they are ended (or after a minute).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Hold(const char* how, const char* name) {
  bool lock = std::strcmp(how, "lock") == 0;
  HANDLE file =
      CreateFileA(name, lock ? GENERIC_WRITE : GENERIC_READ,
                  lock ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : FILE_SHARE_READ,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  OVERLAPPED from_start = {};
  if (lock && !LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                          MAXDWORD, &from_start)) {
    return 3;
  }
  std::printf("held\n");
  std::fflush(stdout);
  Sleep(60000);
  return 0;
}

int RunWith(const char* setting, int argc, char** argv) {
  std::string name(setting, std::strchr(setting, '=') - setting);
  const char* value = std::strchr(setting, '=') + 1;
  SetEnvironmentVariableA(name.c_str(), *value != '\0' ? value : nullptr);
  std::string line;
  for (int i = 0; i < argc; ++i) line += std::string(i > 0 ? " \"" : "\"") + argv[i] + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return 127;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 126;
  GetExitCodeProcess(process.hProcess, &code);
  return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && (std::strcmp(argv[1], "open") == 0 || std::strcmp(argv[1], "lock") == 0)) {
    return Hold(argv[1], argv[2]);
  }
  if (argc >= 4 && std::strcmp(argv[1], "env") == 0 && std::strchr(argv[2], '=') != nullptr) {
    return RunWith(argv[2], argc - 3, argv + 3);
  }
  std::fprintf(stderr, "usage: w32_helper open|lock FILE | env NAME=VALUE PROGRAM ARGS...\n");
  return 2;
}
