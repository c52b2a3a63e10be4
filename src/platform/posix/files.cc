// Raw file access and file dates.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/backend.h"

namespace hatchlet {
namespace {

// A NUL byte would end the name early and so name another file; such names match nothing.
bool ToCName(const ShortStr& name, char (&out)[ShortStr::kCapacity + 1]) {
  // ShortStr counts its bytes from 1 and the C string from 0, hence the shift; the extra byte in
  // out leaves room for the NUL after a name of full capacity.
  for (int i = 1; i <= name.Length(); ++i) {
    if (name[i] == 0) return false;
    out[i - 1] = static_cast<char>(name[i]);
  }
  out[name.Length()] = '\0';
  return true;
}

// The fallback names the operation that failed, for codes with no case of their own: ENOSPC from
// write comes back from WriteFile as kErrDiskWrite.
int32_t ErrorFromErrno(int e, int32_t fallback) {
  switch (e) {
    case ENOENT:
      return backend::kErrFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return backend::kErrPathNotFound;
    case EMFILE:
    case ENFILE:
      return backend::kErrTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return backend::kErrAccessDenied;
    case EBADF:
      return backend::kErrInvalidHandle;
    default:
      return fallback;
  }
}

int Fd(backend::Handle h) { return static_cast<int>(h); }

}  // namespace

backend::Handle backend::OpenFile(const ShortStr& name, OpenMode mode, int32_t& error) {
  char path[ShortStr::kCapacity + 1];
  if (!ToCName(name, path)) {
    error = kErrFileNotFound;
    return kNoHandle;
  }
  int flags = O_CLOEXEC;
  if (mode == kOpenRead) flags |= O_RDONLY;
  if (mode == kOpenRewrite) flags |= O_WRONLY | O_CREAT | O_TRUNC;
  // Without O_CREAT a missing file fails with kErrFileNotFound, and without O_APPEND writing would
  // begin at offset 0, so SeekToEnd has to come before the first write.
  if (mode == kOpenAppend) flags |= O_RDWR;
  int fd;
  do {
    fd = open(path, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = ErrorFromErrno(errno, kErrFileNotFound);
    return kNoHandle;
  }
  struct stat st {};
  // Opening a directory read-only succeeds, so it is turned away here, with the same error that
  // EISDIR gives the writing modes.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    error = kErrAccessDenied;
    return kNoHandle;
  }
  // Truncating an already empty file need not touch its date; a flag file relies on it.
  if (mode == kOpenRewrite) futimens(fd, nullptr);
  return fd;
}

// Makes one successful read at most, so the result may be less than count; 0 means the end of the
// file and -1 a failure, the only case that sets error.
int backend::ReadFile(Handle h, uint8_t* buffer, int count, int32_t& error) {
  ssize_t n;
  do {
    n = read(Fd(h), buffer, static_cast<size_t>(count));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    error = ErrorFromErrno(errno, kErrDiskRead);
    return -1;
  }
  return static_cast<int>(n);
}

// One write may take only part of the bytes: if 4 of 10 are taken, the next round offers the other
// 6. After a failure, the earlier part may already be in the file.
bool backend::WriteFile(Handle h, const uint8_t* bytes, int count, int32_t& error) {
  while (count > 0) {
    ssize_t n = write(Fd(h), bytes, static_cast<size_t>(count));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? ErrorFromErrno(errno, kErrDiskWrite) : kErrDiskWrite;
      return false;
    }
    bytes += n;
    count -= static_cast<int>(n);
  }
  return true;
}

bool backend::CloseFile(Handle h, int32_t& error) {
  // An interrupted close counts as done: Linux has already released the descriptor, and a second
  // close could hit a file that has since been given the same number.
  if (close(Fd(h)) != 0 && errno != EINTR) {
    error = ErrorFromErrno(errno, kErrDiskWrite);
    return false;
  }
  return true;
}

bool backend::FileLength(Handle h, int64_t& length, int32_t& error) {
  struct stat st {};
  if (fstat(Fd(h), &st) != 0) {
    error = ErrorFromErrno(errno, kErrDiskRead);
    return false;
  }
  length = st.st_size;
  return true;
}

// Unlike ReadFile, this reads the whole count or fails, so reaching the end of the file early is
// kErrDiskRead. pread leaves the handle's own position where it was.
bool backend::ReadAt(Handle h, int64_t offset, uint8_t* buffer, int count, int32_t& error) {
  while (count > 0) {
    ssize_t n = pread(Fd(h), buffer, static_cast<size_t>(count), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? ErrorFromErrno(errno, kErrDiskRead) : kErrDiskRead;
      return false;
    }
    buffer += n;
    offset += n;
    count -= static_cast<int>(n);
  }
  return true;
}

// The handle's position does not move, so after a cut SeekToEnd is needed before writing, or a gap
// of zeros could appear.
bool backend::TruncateAt(Handle h, int64_t length, int32_t& error) {
  if (ftruncate(Fd(h), length) != 0) {
    error = ErrorFromErrno(errno, kErrDiskWrite);
    return false;
  }
  return true;
}

bool backend::SeekToEnd(Handle h, int32_t& error) {
  if (lseek(Fd(h), 0, SEEK_END) < 0) {
    error = ErrorFromErrno(errno, kErrDiskWrite);
    return false;
  }
  return true;
}

PackedFileTime FileDate(const ShortStr& name) {
  char path[ShortStr::kCapacity + 1];
  struct stat st {};
  if (!ToCName(name, path)) {
    PlatformStatus = ENOENT;
    return kMissingFile;
  }
  if (stat(path, &st) != 0) {
    PlatformStatus = errno;
    return kMissingFile;
  }
  PlatformStatus = 0;
  struct tm local {};
  time_t modified = st.st_mtime;
  // The file exists even if its time cannot be converted, so PlatformStatus stays 0 and a default
  // date is packed instead of kMissingFile.
  if (localtime_r(&modified, &local) == nullptr) return PackFileTime(DateParts{});
  return PackFileTime(DateParts{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                local.tm_hour, local.tm_min, local.tm_sec});
}

}  // namespace hatchlet
