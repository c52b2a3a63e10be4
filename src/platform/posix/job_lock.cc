// Job locks: flock on "<flag file>.lock". The lock file is removed when the job is done; a run
// that finds its lock file replaced by another run's while it waited starts over, so two runs
// never hold locks on different files of the same name.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/backend.h"

namespace hatchlet {
namespace {

constexpr char kSuffix[] = ".lock";

int lock_fd = -1;
char lock_path[PATH_MAX];

bool SameFile(int fd, const char* path) {
  struct stat held {
  }, named{};
  return fstat(fd, &held) == 0 && stat(path, &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

bool LockJob(const ShortStr& flagname) {
  UnlockJob();
  // Two spellings of one flag file must meet at one lock.
  ShortStr full = FullPath(flagname);
  if (full.Empty() || FindText(CharText(0), full) != 0) return false;
  std::memcpy(lock_path, full.Bytes(), static_cast<size_t>(full.Length()));
  std::memcpy(lock_path + full.Length(), kSuffix, sizeof kSuffix);
  for (;;) {
    int fd = open(lock_path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    int r;
    do {
      r = flock(fd, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      close(fd);
      return false;
    }
    if (SameFile(fd, lock_path)) {
      lock_fd = fd;
      return true;
    }
    close(fd);  // the file was removed by the run that held it; take the new one
  }
}

void UnlockJob() {
  if (lock_fd < 0) return;
  unlink(lock_path);  // while still held, so no waiting run can lock the removed file in vain
  close(lock_fd);
  lock_fd = -1;
}

}  // namespace hatchlet
