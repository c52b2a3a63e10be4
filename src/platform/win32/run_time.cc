// Start and end of the process, the command line and the build's identity.
#include <windows.h>

#include "platform/backend.h"
#include "platform/win32/command_line.h"
#include "platform/win32/win32_internal.h"

namespace hatchlet {
namespace {

const char* command_line = nullptr;
int argument_count = 0;
ShortStr program_path;

ShortStr ReadModuleFileName() {
  char path[MAX_PATH * 4];
  // A result that fills the buffer may lack its NUL, so the returned length is what counts.
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  return ShortStr(path, n);
}

}  // namespace

bool win32::ToCName(const ShortStr& text, CName& out) {
  for (int i = 1; i <= text.Length(); ++i) {
    if (text[i] == 0) return false;
    out[i - 1] = static_cast<char>(text[i]);
  }
  out[text.Length()] = '\0';
  return true;
}

// argc and argv are the C runtime's reading of the command line; the program reads its own.
void StartRunTime(int, char**, FailureHandler on_failure) {
  backend::on_failure = on_failure;
  win32::StartFaultTrap();
  win32::StartConsole();
  command_line = GetCommandLineA();
  argument_count = win32::CountArguments(command_line);
  program_path = ReadModuleFileName();
}

void EndProcess(int32_t exit_code) {
  backend::FlushStandardOutput();
  ExitProcess(static_cast<UINT>(exit_code));
}

ShortStr BuildTag() { return "W32"; }

int ArgumentCount() { return argument_count; }

ShortStr Argument(int index) {
  if (index == 0) return program_path;
  if (index < 0 || index > argument_count) return ShortStr();
  return win32::ArgumentAt(command_line, index);
}

}  // namespace hatchlet
