// Standard output, written with write(2); console_buffer.cc decides when. An output that can make
// a write wait (a pipe, a socket, a terminal) is written only once it can take some, in pieces
// that a pipe takes whole, so that a stop signal ends the wait for a reader that never comes:
// the signal actions restart system calls, and a write that waits would be restarted for ever,
// holding whatever the run holds. The run then stops as for any signal.
#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/linux/linux_internal.h"

namespace hatchlet {
namespace {

bool may_wait = false;

int WriteSome(backend::Handle, const uint8_t* bytes, int count, SystemError&) {
  for (;;) {
    if (may_wait) {
      if (!lnx::AwaitOutputRoom(STDOUT_FILENO)) return 0;
      if (count > PIPE_BUF) count = PIPE_BUF;
    }
    ssize_t n = write(STDOUT_FILENO, bytes, static_cast<size_t>(count));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking output that is full: wait for the reader instead of dropping the rest.
      may_wait = true;
      continue;
    }
    return n > 0 ? static_cast<int>(n) : 0;
  }
}

}  // namespace

void lnx::StartConsole() {
  bool terminal = isatty(STDOUT_FILENO) == 1;
  struct stat out {};
  may_wait = terminal ||
             (fstat(STDOUT_FILENO, &out) == 0 && (S_ISFIFO(out.st_mode) || S_ISSOCK(out.st_mode)));
  backend::HoldBackConsoleOutput(!terminal);
}

// A closed or broken output is not the program's problem.
void backend::WriteConsoleBytes(const uint8_t* bytes, int count) {
  SystemError ignored;
  backend::WriteAll(STDOUT_FILENO, bytes, count, WriteSome, ignored);
}

}  // namespace hatchlet
