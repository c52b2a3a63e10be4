// Standard output. A terminal gets every write at once; a pipe or file gets them in blocks,
// written out before a child starts and when the process ends.
#include <errno.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/posix/posix_internal.h"

namespace hatchlet {
namespace {

bool buffered = false;
uint8_t buffer[4096];
int buffered_count = 0;

void WriteAll(const uint8_t* bytes, int count) {
  while (count > 0) {
    ssize_t n = write(STDOUT_FILENO, bytes, static_cast<size_t>(count));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a closed or broken output is not the program's problem
    bytes += n;
    count -= static_cast<int>(n);
  }
}

}  // namespace

void posix::StartConsole() { buffered = isatty(STDOUT_FILENO) == 0; }

void posix::FlushStandardOutput() {
  int count = buffered_count;
  buffered_count = 0;
  WriteAll(buffer, count);
}

void WriteStandardOutput(const uint8_t* bytes, int count) {
  if (!buffered) {
    WriteAll(bytes, count);
    return;
  }
  if (buffered_count + count > static_cast<int>(sizeof buffer)) posix::FlushStandardOutput();
  if (count > static_cast<int>(sizeof buffer)) {
    WriteAll(bytes, count);
    return;
  }
  for (int i = 0; i < count; ++i) buffer[buffered_count + i] = bytes[i];
  buffered_count += count;
}

}  // namespace hatchlet
