// A stand-in fileecho processor for the W32 end-to-end tests: appends the command line it was
// started with, as the interpreter made it, and a LF to the file that REC_LOG names (run.log in
// the current directory without it), then ends with exit code 0.
#include <windows.h>

int main() {
  char log[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("REC_LOG", log, sizeof log);
  if (n == 0 || n >= sizeof log) lstrcpyA(log, "run.log");
  HANDLE file = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  const char* line = GetCommandLineA();
  DWORD written = 0;
  bool ok = WriteFile(file, line, static_cast<DWORD>(lstrlenA(line)), &written, nullptr) &&
            WriteFile(file, "\n", 1, &written, nullptr);
  CloseHandle(file);
  return ok ? 0 : 2;
}
