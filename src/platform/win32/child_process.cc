// Running the command interpreter: COMSPEC with the tail "/c " + command + " >NUL", so that the
// interpreter itself sends the command's standard output to NUL. The command's bytes are OEM
// text and reach the interpreter as such, not in the ANSI code page's reading.
#include <windows.h>

#include "platform/drives/drives.h"
#include "platform/win32/win32_internal.h"

namespace hatchlet {
namespace {

// What a child that never started reports.
constexpr int32_t kNotStarted = -1;

// Returns 0 or the system's error number of the failed start.
DWORD StartAndWait(const wchar_t* program, wchar_t* command_line, DWORD& exit_code) {
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process;
  if (!CreateProcessW(program, command_line, nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr,
                      nullptr, &startup, &process)) {
    DWORD e = GetLastError();
    return e != 0 ? e : ERROR_FILE_NOT_FOUND;
  }
  CloseHandle(process.hThread);
  DWORD e = 0;
  if (WaitForSingleObject(process.hProcess, INFINITE) == WAIT_FAILED ||
      !GetExitCodeProcess(process.hProcess, &exit_code)) {
    e = GetLastError();
    if (e == 0) e = ERROR_INVALID_HANDLE;
  }
  CloseHandle(process.hProcess);
  return e;
}

}  // namespace

// The system takes a longer line; the program holds no longer text.
const int backend::kLongestInterpreterTail = ShortStr::kCapacity;

ProcessorEnd RunCommandInterpreter(const ShortStr& command, const ProcessorValues&) {
  backend::FlushStandardOutput();
  ProcessorEnd end{kNotStarted, win32::StatusOf(ERROR_INVALID_PARAMETER)};
  backend::InterpreterCall call;
  if (!backend::PrepareInterpreterCall(command, ShortStr::kCapacity, call)) return end;
  // A quote, the interpreter's path, a quote, one blank and the tail; the system may write
  // into this buffer.
  char line[sizeof call.program + sizeof call.tail + 3];
  int n = 0;
  line[n++] = '"';
  for (const char* p = call.program; *p != '\0'; ++p) line[n++] = *p;
  line[n++] = '"';
  line[n++] = ' ';
  for (const char* p = call.tail; *p != '\0'; ++p) line[n++] = *p;
  line[n] = '\0';
  // No more characters than bytes; a command that the code page cannot read never runs.
  wchar_t wide_program[sizeof call.program];
  wchar_t wide_line[sizeof line];
  if (!win32::OemToWide(call.program, wide_program, sizeof call.program) ||
      !win32::OemToWide(line, wide_line, sizeof line)) {
    end.start_error = win32::StatusOf(ERROR_NO_UNICODE_TRANSLATION);
    return end;
  }
  DWORD exit_code = 0;
  DWORD error = StartAndWait(wide_program, wide_line, exit_code);
  end.start_error = win32::StatusOf(error);
  if (error == 0) end.exit_code = static_cast<int32_t>(exit_code);
  return end;
}

}  // namespace hatchlet
