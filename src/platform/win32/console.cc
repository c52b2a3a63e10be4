// Standard output through the raw handle, so that CR LF arrives as written; console_buffer.cc
// decides when.
#include <windows.h>

#include "platform/drives/drives.h"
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
  // A closed or broken output is not the program's problem.
  SystemError ignored;
  backend::WriteAll(reinterpret_cast<backend::Handle>(output), bytes, count, backend::WriteToHandle,
                    ignored);
}

}  // namespace hatchlet
