// Starts a W32 program in a COMSPEC state that wine's own environment cannot give (wine sets
// COMSPEC from its registry whatever the host's environment says), for the W32 end-to-end tests:
//
//   w32_launcher.exe STATE [HOLD...] COMMAND LINE...   runs the rest of its own command line,
//                                            verbatim
//   w32_launcher.exe STATE replay            runs each line of replay.txt as a run starts its
//                                            processor, "%COMSPEC%" /c LINE >NUL, with REC_LOG
//                                            naming expected.log
//
// STATE is "keep", "unset" or "set=VALUE". A HOLD holds a file while the command runs:
// "open=FILE" open for reading, sharing reading alone (a backup tool), "lock=FILE" under an
// exclusive LockFileEx lock, as a run holds a flag. The exit code is the last program's, 125
// when one cannot be started or a file cannot be held.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The command line after its first `words` words, each ended by one blank.
const char* After(const char* line, int words) {
  for (int w = 0; w < words; ++w) {
    bool quoted = false;
    while (*line != '\0' && (quoted || (*line != ' ' && *line != '\t'))) {
      if (*line == '"') quoted = !quoted;
      ++line;
    }
    while (*line == ' ' || *line == '\t') ++line;
  }
  return line;
}

int Start(std::string command_line) {
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "w32_launcher: cannot start %s (error %lu)\n", command_line.c_str(),
                 GetLastError());
    return 125;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 125;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

int Replay() {
  char comspec[MAX_PATH] = "";
  GetEnvironmentVariableA("COMSPEC", comspec, sizeof comspec);
  SetEnvironmentVariableA("REC_LOG", "expected.log");
  FILE* lines = std::fopen("replay.txt", "rb");
  if (lines == nullptr) return 125;
  int code = 0;
  char line[4096];
  while (std::fgets(line, sizeof line, lines) != nullptr) {
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
    code = Start(std::string("\"") + comspec + "\" /c " + line + " >NUL");
  }
  std::fclose(lines);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: w32_launcher keep|unset|set=VALUE COMMAND...|replay\n");
    return 125;
  }
  std::string state = argv[1];
  if (state == "unset") {
    SetEnvironmentVariableA("COMSPEC", nullptr);
  } else if (state.rfind("set=", 0) == 0) {
    SetEnvironmentVariableA("COMSPEC", state.c_str() + 4);
  } else if (state != "keep") {
    std::fprintf(stderr, "w32_launcher: unknown state %s\n", state.c_str());
    return 125;
  }
  if (argc == 3 && std::strcmp(argv[2], "replay") == 0) return Replay();
  int words = 2;
  for (; words < argc - 1; ++words) {
    bool open = std::strncmp(argv[words], "open=", 5) == 0;
    bool lock = std::strncmp(argv[words], "lock=", 5) == 0;
    if (!open && !lock) break;
    HANDLE file =
        CreateFileA(argv[words] + 5, open ? GENERIC_READ : GENERIC_WRITE,
                    open ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    OVERLAPPED from_start = {};
    if (file == INVALID_HANDLE_VALUE ||
        (lock && !LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                             MAXDWORD, &from_start))) {
      std::fprintf(stderr, "w32_launcher: cannot hold %s\n", argv[words]);
      return 125;
    }
    // Let go when this process ends, after the command.
  }
  return Start(After(GetCommandLineA(), words));
}
