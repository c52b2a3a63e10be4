// Standard output, written with write(2); console_buffer.cc decides when.
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/linux/linux_internal.h"

namespace hatchlet {

void lnx::StartConsole() { backend::HoldBackConsoleOutput(isatty(STDOUT_FILENO) == 0); }

namespace {

int WriteSome(backend::Handle, const uint8_t* bytes, int count, SystemError&) {
  for (;;) {
    ssize_t n = write(STDOUT_FILENO, bytes, static_cast<size_t>(count));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking output that is full: wait for the reader instead of dropping the rest.
      struct pollfd out = {STDOUT_FILENO, POLLOUT, 0};
      if (poll(&out, 1, -1) >= 0 || errno == EINTR) continue;
      return 0;
    }
    return n > 0 ? static_cast<int>(n) : 0;
  }
}

}  // namespace

// A closed or broken output is not the program's problem.
void backend::WriteConsoleBytes(const uint8_t* bytes, int count) {
  SystemError ignored;
  backend::WriteAll(STDOUT_FILENO, bytes, count, WriteSome, ignored);
}

}  // namespace hatchlet
