// Raw file access and file dates.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/linux/errno_errors.h"
#include "platform/linux/linux_internal.h"
#include "platform/linux/local_time.h"
#include "platform/rules/file_mask.h"

namespace hatchlet {
namespace {

// An errno with the DOS number closest to it, as far as the program's messages know such
// numbers; `fallback` for the others.
SystemError ErrorFromErrno(int e, int32_t fallback) {
  return SystemError(errors::KnownDosError(lnx::DosErrorOfErrno(e, errors::kNoError), fallback), e);
}

int Fd(backend::Handle h) { return static_cast<int>(h); }

int WriteSomeTo(backend::Handle h, const uint8_t* bytes, int count, SystemError& error) {
  for (;;) {
    ssize_t n = write(Fd(h), bytes, static_cast<size_t>(count));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = ErrorFromErrno(errno, errors::kDiskWrite);
    return n > 0 ? static_cast<int>(n) : 0;
  }
}

}  // namespace

backend::Handle backend::OpenFile(const ShortStr& name, OpenMode mode, SystemError& error) {
  // A NUL byte would end the name early and so name another file; such names match nothing.
  CName path;
  if (!backend::ToFileName(name, path, error)) return kNoHandle;
  // Looked at before it is opened, so that a FIFO or a device is never opened at all; a writer
  // looks at the name itself, a symlink included.
  bool writing = mode != kOpenRead;
  struct stat named {};
  if ((writing ? lstat(path, &named) : stat(path, &named)) == 0) {
    if (!S_ISREG(named.st_mode) || mode == kOpenCreateNew) {
      error = errors::kAccessDenied;
      return kNoHandle;
    }
  } else if (errno != ENOENT || (mode != kOpenRewrite && mode != kOpenCreateNew)) {
    error = ErrorFromErrno(errno, errors::kFileNotFound);
    return kNoHandle;
  }
  // Whatever takes the name's place meanwhile is caught by the test after the open: O_NOFOLLOW
  // refuses a symlink, and O_NONBLOCK keeps a FIFO from hanging the run until then.
  int flags = O_CLOEXEC | O_NOCTTY;
  if (mode == kOpenRead) flags |= O_RDONLY;
  if (mode == kOpenRewrite) flags |= O_WRONLY | O_CREAT;
  if (mode == kOpenAppend) flags |= O_RDWR;
  if (mode == kOpenUpdate) flags |= O_WRONLY;
  if (mode == kOpenCreateNew) flags |= O_WRONLY | O_CREAT | O_EXCL;
  if (writing) flags |= O_NOFOLLOW | O_NONBLOCK;
  int fd;
  do {
    fd = open(path, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = writing && errno == ELOOP ? SystemError(errors::kAccessDenied, ELOOP)
                                      : ErrorFromErrno(errno, errors::kFileNotFound);
    return kNoHandle;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = errors::kAccessDenied;
    return kNoHandle;
  }
  if (mode == kOpenRewrite) {
    // A flag file is empty as a rule: no cut, and one system call less per job.
    if (st.st_size != 0 && ftruncate(fd, 0) != 0) {
      error = ErrorFromErrno(errno, errors::kDiskWrite);
      close(fd);
      return kNoHandle;
    }
    // Cutting an already empty file does not touch its date; a flag it cannot date is no flag.
    if (futimens(fd, nullptr) != 0) {
      error = ErrorFromErrno(errno, errors::kDiskWrite);
      close(fd);
      return kNoHandle;
    }
  }
  return fd;
}

int backend::ReadFile(Handle h, uint8_t* buffer, int count, SystemError& error) {
  ssize_t n;
  do {
    n = read(Fd(h), buffer, static_cast<size_t>(count));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    error = ErrorFromErrno(errno, errors::kDiskRead);
    return -1;
  }
  return static_cast<int>(n);
}

bool backend::WriteFile(Handle h, const uint8_t* bytes, int count, SystemError& error) {
  return WriteAll(h, bytes, count, WriteSomeTo, error);
}

bool backend::CloseFile(Handle h, SystemError& error) {
  if (close(Fd(h)) != 0 && errno != EINTR) {
    error = ErrorFromErrno(errno, errors::kDiskWrite);
    return false;
  }
  return true;
}

bool backend::FileLength(Handle h, int64_t& length, SystemError& error) {
  struct stat st {};
  if (fstat(Fd(h), &st) != 0) {
    error = ErrorFromErrno(errno, errors::kDiskRead);
    return false;
  }
  length = st.st_size;
  return true;
}

bool backend::ReadAt(Handle h, int64_t offset, uint8_t* buffer, int count, SystemError& error) {
  while (count > 0) {
    ssize_t n = pread(Fd(h), buffer, static_cast<size_t>(count), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? ErrorFromErrno(errno, errors::kDiskRead) : errors::kDiskRead;
      return false;
    }
    buffer += n;
    offset += n;
    count -= static_cast<int>(n);
  }
  return true;
}

bool backend::TruncateAt(Handle h, int64_t length, SystemError& error) {
  if (ftruncate(Fd(h), length) != 0) {
    error = ErrorFromErrno(errno, errors::kDiskWrite);
    return false;
  }
  return true;
}

bool backend::SeekToEnd(Handle h, SystemError& error) {
  if (lseek(Fd(h), 0, SEEK_END) < 0) {
    error = ErrorFromErrno(errno, errors::kDiskWrite);
    return false;
  }
  return true;
}

bool backend::SetFileDate(Handle h, PackedFileTime when, SystemError& error) {
  DateParts d = UnpackFileTime(when);
  time_t t = 0;
  if (!lnx::TimeOfLocal({d.year, d.month, d.day, 0, d.hour, d.minute, d.second, 0}, t)) {
    error = errors::kDiskWrite;
    return false;
  }
  struct timespec times[2] = {{t, 0}, {t, 0}};
  if (futimens(Fd(h), times) != 0) {
    error = ErrorFromErrno(errno, errors::kDiskWrite);
    return false;
  }
  return true;
}

bool backend::DeleteFile(const ShortStr& name, SystemError& error) {
  CName path;
  struct stat st {};
  if (!ToCName(name, path) || lstat(path, &st) != 0) {
    error = errors::kFileNotFound;
    return false;
  }
  if (S_ISDIR(st.st_mode) || unlink(path) != 0) {
    error = errors::kAccessDenied;
    return false;
  }
  return true;
}

PackedFileTime FileDate(const ShortStr& name) {
  backend::CName path;
  struct stat st {};
  if (!backend::ToCName(name, path)) {
    PlatformStatus = SystemError(errors::kFileNotFound, ENOENT);
    return kMissingFile;
  }
  if (stat(path, &st) != 0) {
    PlatformStatus = ErrorFromErrno(errno, errors::kFileNotFound);
    return kMissingFile;
  }
  PlatformStatus = SystemError();
  return lnx::PackedLocalTime(st.st_mtime);
}

PackedFileTime lnx::PackedLocalTime(time_t t) {
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr) return PackFileTime(DateParts{});
  return PackFileTime(DateParts{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                local.tm_hour, local.tm_min, local.tm_sec});
}

// The inode's change time: a rename or a copy into place sets it, whatever modification date
// the file brought along.
PackedFileTime FileArrivalDate(const ShortStr& name) {
  backend::CName path;
  struct stat st {};
  if (!backend::ToCName(name, path) || stat(path, &st) != 0) return kMissingFile;
  return lnx::PackedLocalTime(st.st_ctime);
}

// Each entry is judged by lstat of its own name in the directory opened, never followed: a
// symlink that another user left could name any file.
void FindFileMatches(const ShortStr& mask, GrowableArray<FileMatch>& matches) {
  PlatformStatus = SystemError();
  ShortStr directory = DirectoryPart(mask);
  ShortStr pattern = NamePart(mask);
  backend::CName path;
  if (!backend::ToCName(directory.Empty() ? ShortStr(".") : directory, path)) return;
  DIR* dir = opendir(path);
  if (dir == nullptr) {
    if (errno != ENOENT && errno != ENOTDIR) {
      PlatformStatus = ErrorFromErrno(errno, errors::kPathNotFound);
    }
    return;
  }
  while (struct dirent* entry = readdir(dir)) {
    size_t length = strlen(entry->d_name);
    if (length > ShortStr::kCapacity) continue;
    ShortStr name(entry->d_name, length);
    if (!MaskMatches(pattern, name)) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode)) continue;
    matches.Append(FileMatch{name, lnx::PackedLocalTime(st.st_mtime)});
  }
  closedir(dir);
}

}  // namespace hatchlet
