// Appending a line to a log: O_APPEND, so that the lines of runs that overlap each land whole at
// the end; never through a symlink, never into a FIFO, a device or a file with a second name.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/backend.h"

namespace hatchlet {

bool AppendLogLine(const ShortStr& name, const uint8_t* bytes, int count) {
  backend::CName path;
  if (!backend::ToCName(name, path)) return false;
  int fd;
  do {
    fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
              0640);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
  if (ok) {
    ssize_t n;
    do {
      n = write(fd, bytes, static_cast<size_t>(count));
    } while (n < 0 && errno == EINTR);
    // A part written (a full disk) is not written again: the rest would be a line of its own.
    ok = n == count;
  }
  close(fd);
  return ok;
}

}  // namespace hatchlet
