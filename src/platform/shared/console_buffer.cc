// Console output for the builds that hold it back: a terminal gets every write at once; a pipe or
// file gets them in blocks, written out before a child starts and when the process ends, which
// saves a system call per line.
#include "platform/backend.h"

namespace hatchlet {
namespace {

bool holding_back = false;
uint8_t buffer[4096];
int buffered_count = 0;

}  // namespace

void backend::HoldBackConsoleOutput(bool hold_back) { holding_back = hold_back; }

void backend::FlushStandardOutput() {
  int count = buffered_count;
  buffered_count = 0;
  WriteConsoleBytes(buffer, count);
}

void WriteStandardOutput(const uint8_t* bytes, int count) {
  if (!holding_back) {
    backend::WriteConsoleBytes(bytes, count);
    return;
  }
  if (buffered_count + count > static_cast<int>(sizeof buffer)) backend::FlushStandardOutput();
  if (count > static_cast<int>(sizeof buffer)) {
    backend::WriteConsoleBytes(bytes, count);
    return;
  }
  for (int i = 0; i < count; ++i) buffer[buffered_count + i] = bytes[i];
  buffered_count += count;
}

}  // namespace hatchlet
