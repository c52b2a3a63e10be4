// What a flag file is, judged from the entry and its directory alone: nothing is created, opened
// for writing, locked or changed. A lock is asked after with F_OFD_GETLK on a read-only handle.
// The first look judges who could have put the entry there, and never follows it.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/backend.h"
#include "platform/linux/errno_errors.h"
#include "platform/linux/linux_internal.h"

namespace hatchlet {
namespace {

// The system's error of the call that failed, with its DOS number.
SystemError Failure(int e) {
  return SystemError(lnx::DosErrorOfErrno(e, errors::kAccessDenied), e);
}

// As the run's writer sees it: for this process's effective user.
bool MayWrite(const char* path, int mode, SystemError& why) {
  if (faccessat(AT_FDCWD, path, mode, AT_EACCESS) == 0) return true;
  why = Failure(errno);
  return false;
}

EmptyFileVerdict JudgeDirectoryOf(const char* path, SystemError& why) {
  char directory[ShortStr::kCapacity + 2];
  lnx::DirectoryOf(path, directory);
  struct stat st {};
  if (stat(directory, &st) != 0) {
    why = Failure(errno);
    return errno == EACCES ? EmptyFileVerdict::kDirectoryNotWritable
                           : EmptyFileVerdict::kNoDirectory;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = Failure(ENOTDIR);
    return EmptyFileVerdict::kNoDirectory;
  }
  return MayWrite(directory, W_OK | X_OK, why) ? EmptyFileVerdict::kCanBeMade
                                               : EmptyFileVerdict::kDirectoryNotWritable;
}

// Who holds a lock on the regular file, as far as a reader of it may ask.
FlagLockHolder LockOn(const char* path) {
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return FlagLockHolder::kUnknown;
  struct stat st {};
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  FlagLockHolder holder = FlagLockHolder::kUnknown;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (fcntl(fd, F_OFD_GETLK, &probe) == 0) {
      holder = probe.l_type == F_UNLCK   ? FlagLockHolder::kNone
               : probe.l_type == F_RDLCK ? FlagLockHolder::kReader
                                         : FlagLockHolder::kRun;
    } else if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) {
      holder = FlagLockHolder::kNoLocks;  // as the run's lock finds it
    }
  }
  close(fd);
  return holder;
}

}  // namespace

void lnx::DirectoryOf(const char* path, char (&directory)[ShortStr::kCapacity + 2]) {
  const char* last = std::strrchr(path, '/');
  if (last == nullptr) {
    std::strcpy(directory, ".");
    return;
  }
  size_t length = last == path ? 1 : static_cast<size_t>(last - path);
  if (length > ShortStr::kCapacity) length = ShortStr::kCapacity;
  std::memcpy(directory, path, length);
  directory[length] = '\0';
}

FlagEntry FirstLookAtFlag(const ShortStr& name) {
  FlagEntry entry;
  backend::CName path;
  if (name.Empty() || !backend::ToCName(name, path)) return entry;  // holding it refuses it
  char directory[ShortStr::kCapacity + 2];
  lnx::DirectoryOf(path, directory);
  // Whoever may write the directory can plant, date or replace the flag before the run looks;
  // the directory's own path is the kernel's to follow, as when the flag is opened.
  struct stat st {};
  if (stat(directory, &st) == 0 && S_ISDIR(st.st_mode)) {
    if ((st.st_mode & S_IWOTH) != 0) {
      entry.place = FlagPlace::kDirectoryOpenToAll;
      return entry;
    }
    if (st.st_uid != 0 && st.st_uid != geteuid()) {
      entry.place = FlagPlace::kDirectoryOfAnotherUser;
      return entry;
    }
  }
  // Missing, or not to be looked at: nothing counts as sent, and holding it tells the rest.
  if (lstat(path, &st) != 0) return entry;
  if (!S_ISREG(st.st_mode)) {
    entry.place = FlagPlace::kNotAFile;
  } else if (st.st_nlink > 1) {
    entry.place = FlagPlace::kSecondLink;
  } else {
    entry.date = lnx::PackedLocalTime(st.st_mtime);
  }
  return entry;
}

FlagFacts LookAtFlagFile(const ShortStr& name) {
  FlagFacts facts;
  backend::CName path;
  if (name.Empty() || !backend::ToCName(name, path)) {
    facts.verdict = EmptyFileVerdict::kNotAFile;  // the run's writer matches no such name
    return facts;
  }
  // The name itself, a symlink included: the run never writes through one.
  struct stat st {};
  if (lstat(path, &st) != 0) {
    facts.lock = FlagLockHolder::kNone;
    if (errno == ENOENT) {
      facts.verdict = JudgeDirectoryOf(path, facts.why);
    } else {
      facts.why = Failure(errno);
      facts.verdict = errno == EACCES ? EmptyFileVerdict::kDirectoryNotWritable
                                      : EmptyFileVerdict::kNoDirectory;
    }
    return facts;
  }
  facts.exists = true;
  SystemError directory_refusal;
  facts.directory_writable =
      JudgeDirectoryOf(path, directory_refusal) == EmptyFileVerdict::kCanBeMade;
  if (!S_ISREG(st.st_mode)) {
    facts.verdict = EmptyFileVerdict::kNotAFile;
    return facts;
  }
  facts.not_empty = st.st_size != 0;
  bool group_reads = (st.st_mode & S_IRGRP) != 0 && (st.st_mode & S_IWGRP) == 0;
  bool others_read = (st.st_mode & S_IROTH) != 0 && (st.st_mode & S_IWOTH) == 0;
  facts.others_may_read = group_reads || others_read;
  facts.lock = LockOn(path);
  if (st.st_nlink > 1) {
    facts.verdict = EmptyFileVerdict::kSecondLink;
  } else if (!MayWrite(path, W_OK, facts.why)) {
    facts.verdict = EmptyFileVerdict::kFileNotWritable;
  }
  return facts;
}

}  // namespace hatchlet
