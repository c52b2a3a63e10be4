// The flag file of the job being sent, held under an open-file-description write lock
// (F_OFD_SETLK). Only a process that may write the file can take one, and such a process could
// date the flag anyway. The entry is judged through an O_PATH handle before anything is opened
// for writing, so a symlink, FIFO or device is never opened, and reopened for writing through that
// handle. The lock belongs to the open file description: the processor is handed the descriptor,
// so that a processor whose run was killed still holds its job, as flock(1) does; an explicit
// F_UNLCK lets go of it for every process that shares the description.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "platform/backend.h"
#include "platform/linux/linux_internal.h"
#include "platform/linux/local_time.h"

namespace hatchlet {
namespace {

constexpr mode_t kNewFlagMode = 0660;
// A file that another run removes or replaces between this run's open and its lock is looked
// for once more; a reader that lets go between the refused lock and the look at it, a few times.
constexpr int kOpenAttempts = 2;
constexpr int kLockAttempts = 4;  // the first ask and at most three more

struct HeldFlag {
  int fd = -1;
  bool locked = false;
  bool made = false;  // made by this run for the lock, and not yet dated
  dev_t device = 0;
  ino_t inode = 0;
  backend::CName path = {};
};

HeldFlag held;

enum class Opened : uint8_t { kOpened, kMissing, kRefused };

// The /proc name of an open descriptor, by which it is reopened or linked into place.
void ProcName(int fd, char (&name)[32]) { snprintf(name, sizeof name, "/proc/self/fd/%d", fd); }

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name still stands for the open file: another run may have removed or replaced it.
bool StillNamed(int fd, const char* path) {
  struct stat open_file {
  }, named{};
  return fstat(fd, &open_file) == 0 && open_file.st_nlink > 0 && lstat(path, &named) == 0 &&
         SameFile(open_file, named);
}

// An existing flag file, opened for writing: a regular file with one name, looked at through an
// O_PATH handle, which opens nothing.
Opened OpenExisting(const char* path, int& fd) {
  int entry = open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (entry < 0) return errno == ENOENT ? Opened::kMissing : Opened::kRefused;
  struct stat st {};
  if (fstat(entry, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
    close(entry);
    return Opened::kRefused;
  }
  char proc[32];
  ProcName(entry, proc);
  do {
    fd = open(proc, O_WRONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == ENOENT) {
    // No /proc: by name, without waiting for a FIFO, and only if it is still the file judged.
    fd = open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    struct stat opened {};
    if (fd >= 0 && (fstat(fd, &opened) != 0 || !SameFile(opened, st))) {
      close(fd);
      fd = -1;
    }
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  close(entry);
  return fd >= 0 ? Opened::kOpened : Opened::kRefused;
}

// Read rights of those who may not write: their read lock would hold the job back.
mode_t ReadersOnly(mode_t mode) {
  mode_t readers = 0;
  if ((mode & S_IRGRP) != 0 && (mode & S_IWGRP) == 0) readers |= S_IRGRP;
  if ((mode & S_IROTH) != 0 && (mode & S_IWOTH) == 0) readers |= S_IROTH;
  return readers;
}

bool DateNeverSent(int fd) {
  DateParts d = UnpackFileTime(backend::kNeverSentDate);
  time_t t = 0;
  if (!lnx::TimeOfLocal({d.year, d.month, d.day, 0, d.hour, d.minute, d.second, 0}, t)) {
    return false;
  }
  struct timespec times[2] = {{t, 0}, {t, 0}};
  return futimens(fd, times) == 0;
}

// A new flag file as it must be before any run can see it: readable by none who may not write it
// (a umask that leaves the group reading would let its members lock the job back), and dated as
// never sent.
bool PrepareNew(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  mode_t readers = ReadersOnly(st.st_mode);
  if (readers != 0 && fchmod(fd, st.st_mode & 07777 & ~readers) != 0) return false;
  return DateNeverSent(fd);
}

// A new flag file: made nameless in its directory, dated as never sent, then linked into place,
// which replaces nothing; so no run ever sees it under its name with another date. Where the
// file system makes no nameless files it is made under its name and dated at once.
Opened MakeNew(const char* path, int& fd) {
  char directory[sizeof(backend::CName) + 1];
  lnx::DirectoryOf(path, directory);
  int nameless = open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFlagMode);
  if (nameless >= 0) {
    char proc[32];
    ProcName(nameless, proc);
    if (!PrepareNew(nameless)) {
      close(nameless);
      return Opened::kRefused;
    }
    if (linkat(AT_FDCWD, proc, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) {
      fd = nameless;
      return Opened::kOpened;
    }
    int error = errno;
    close(nameless);
    if (error == EEXIST) return Opened::kMissing;  // made by another run meanwhile: open that
    if (error != ENOENT) return Opened::kRefused;  // ENOENT: no /proc to link it through
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return Opened::kRefused;
  }
  fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, kNewFlagMode);
  if (fd < 0) return errno == EEXIST ? Opened::kMissing : Opened::kRefused;
  if (!PrepareNew(fd)) {
    unlink(path);
    close(fd);
    fd = -1;
    return Opened::kRefused;
  }
  return Opened::kOpened;
}

// The flag file opened for writing, or made; `made` tells which.
bool OpenOrMake(const char* path, int& fd, bool& made) {
  // A file removed between the two looks is looked for again, a new one made meanwhile opened.
  for (int attempt = 0; attempt < kOpenAttempts + 1; ++attempt) {
    Opened opened = OpenExisting(path, fd);
    made = false;
    if (opened == Opened::kMissing) {
      opened = MakeNew(path, fd);
      made = true;
    }
    if (opened == Opened::kOpened) return true;
    if (opened == Opened::kRefused) return false;
  }
  return false;
}

enum class Locked : uint8_t { kLocked, kByReader, kByRun, kNoLock };

// Whether a refused lock is a file system's that gives none at all (NFS without a lock manager).
bool GivesNoLocks(int error) { return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP; }

Locked LockWhole(int fd) {
  // A holder that let go between the refusal and the look is asked after again, a few times;
  // one that never shows is taken for a reader, never for a run.
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return Locked::kLocked;
    if (errno != EAGAIN && errno != EACCES) {
      return GivesNoLocks(errno) ? Locked::kNoLock : Locked::kByReader;
    }
    // Who stands in the way: a read lock is never a run's.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0) continue;
    if (probe.l_type == F_RDLCK) return Locked::kByReader;
    if (probe.l_type == F_WRLCK) return Locked::kByRun;
  }
  return Locked::kByReader;
}

void Unlock(int fd) {
  struct flock unlock {};
  unlock.l_type = F_UNLCK;
  unlock.l_whence = SEEK_SET;
  fcntl(fd, F_OFD_SETLK, &unlock);
}

void LetGo() {
  if (held.fd < 0) return;
  if (held.locked) Unlock(held.fd);
  close(held.fd);
  held = HeldFlag{};
}

// Lets go of the file; one this run made for the lock is removed while still held, so that a
// run that opened it meanwhile finds it gone once it has the lock, and starts over.
void RemoveMadeAndLetGo(HeldFlag& flag) {
  struct stat named {};
  if (flag.made && lstat(flag.path, &named) == 0 && named.st_dev == flag.device &&
      named.st_ino == flag.inode) {
    unlink(flag.path);
  }
  if (flag.locked) Unlock(flag.fd);
  close(flag.fd);
  flag = HeldFlag{};
}

// The current time, if it is still the local day of `when`: a flag this run does not own takes
// no other date. False when the send ran past midnight.
bool StillTheDayOf(PackedFileTime when) {
  time_t now = time(nullptr);
  DateParts day = UnpackFileTime(lnx::PackedLocalTime(now));
  DateParts of = UnpackFileTime(when);
  return day.year == of.year && day.month == of.month && day.day == of.day;
}

}  // namespace

FlagHold HoldFlagFile(const ShortStr& flagname) {
  ReleaseHeldFlag();
  // Nothing held back may wait on a full output pipe while the job is held.
  backend::FlushStandardOutput();
  HeldFlag next;
  if (!backend::ToCName(flagname, next.path)) return FlagHold::kCannotBeMade;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    if (!OpenOrMake(next.path, next.fd, next.made)) return FlagHold::kCannotBeMade;
    Locked locked = LockWhole(next.fd);
    if (locked == Locked::kByRun) {
      close(next.fd);  // a file just made is the other run's now
      return FlagHold::kHeldByRun;
    }
    next.locked = locked == Locked::kLocked;
    if (StillNamed(next.fd, next.path)) {
      struct stat st {};
      fstat(next.fd, &st);
      next.device = st.st_dev;
      next.inode = st.st_ino;
      if (locked == Locked::kByReader) {
        RemoveMadeAndLetGo(next);
        return FlagHold::kByReader;
      }
      held = next;
      return locked == Locked::kNoLock ? FlagHold::kHeldNoLock : FlagHold::kHeld;
    }
    // Removed or replaced by another run meanwhile: the job's steps once more, on what is there.
    if (next.locked) Unlock(next.fd);
    close(next.fd);
    next.fd = -1;
  }
  return FlagHold::kHeldByRun;
}

PackedFileTime HeldFlagDate() {
  struct stat st {};
  if (held.fd < 0 || fstat(held.fd, &st) != 0) return kMissingFile;
  return lnx::PackedLocalTime(st.st_mtime);
}

FlagDating DateHeldFlag(PackedFileTime when) {
  if (held.fd < 0) return FlagDating::kFailed;
  struct stat st {};
  if (fstat(held.fd, &st) == 0 && st.st_size == 0 && st.st_nlink == 1 &&
      ReadersOnly(st.st_mode) != 0) {
    fchmod(held.fd, st.st_mode & 07777 & ~ReadersOnly(st.st_mode));
  }
  SystemError error;
  FlagDating dating = FlagDating::kDated;
  // A date of one's choosing takes the file's owner; anyone who may write it may date it now.
  if (!backend::SetFileDate(held.fd, when, error)) {
    if (error.system != EPERM) {
      dating = FlagDating::kFailed;
    } else if (!StillTheDayOf(when)) {
      dating = FlagDating::kDayPassed;
    } else if (futimens(held.fd, nullptr) != 0) {
      dating = FlagDating::kFailed;
    }
  }
  held.made = false;
  LetGo();
  return dating;
}

void ReleaseHeldFlag() {
  if (held.fd < 0) return;
  RemoveMadeAndLetGo(held);
}

int lnx::HeldFlagDescriptor() { return held.fd; }

}  // namespace hatchlet
