// Standard output through the raw handle, so that CR LF arrives as written. A console gets every
// write at once; a pipe or file gets them in blocks, written out before a child starts and when
// the process ends.
#include <windows.h>

#include "platform/backend.h"
#include "platform/win32/win32_internal.h"

namespace hatchlet {
namespace {

HANDLE output = INVALID_HANDLE_VALUE;
bool buffered = false;
uint8_t buffer[4096];
int buffered_count = 0;

void WriteAll(const uint8_t* bytes, int count) {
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

}  // namespace

void win32::StartConsole() {
  output = GetStdHandle(STD_OUTPUT_HANDLE);
  buffered =
      output != INVALID_HANDLE_VALUE && output != nullptr && GetFileType(output) != FILE_TYPE_CHAR;
}

void win32::FlushStandardOutput() {
  int count = buffered_count;
  buffered_count = 0;
  WriteAll(buffer, count);
}

void WriteStandardOutput(const uint8_t* bytes, int count) {
  if (!buffered) {
    WriteAll(bytes, count);
    return;
  }
  if (buffered_count + count > static_cast<int>(sizeof buffer)) win32::FlushStandardOutput();
  if (count > static_cast<int>(sizeof buffer)) {
    WriteAll(bytes, count);
    return;
  }
  for (int i = 0; i < count; ++i) buffer[buffered_count + i] = bytes[i];
  buffered_count += count;
}

}  // namespace hatchlet
