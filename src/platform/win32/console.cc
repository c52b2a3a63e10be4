// Standard output through the raw handle, so that CR LF arrives as written; console_buffer.cc
// decides when.
#include <windows.h>

#include "platform/backend.h"
#include "platform/win32/win32_internal.h"

namespace hatchlet {
namespace {

HANDLE output = INVALID_HANDLE_VALUE;

}  // namespace

void win32::StartConsole() {
  output = GetStdHandle(STD_OUTPUT_HANDLE);
  backend::HoldBackConsoleOutput(output != INVALID_HANDLE_VALUE && output != nullptr &&
                                 GetFileType(output) != FILE_TYPE_CHAR);
}

void backend::WriteConsoleBytes(const uint8_t* bytes, int count) {
  if (output == INVALID_HANDLE_VALUE || output == nullptr) return;
  while (count > 0) {
    DWORD written = 0;
    // A closed or broken output is not the program's problem.
    if (!::WriteFile(output, bytes, static_cast<DWORD>(count), &written, nullptr)) return;
    if (written == 0) return;
    bytes += written;
    count -= static_cast<int>(written);
  }
}

}  // namespace hatchlet
