// Files of the stand-ins on the host; host_files.h tells the sharing rule.
#include "standins/host/host_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>

#include "standins/host/error_numbers.h"
#include "standins/host/host_paths.h"

namespace standin {
namespace {

// A file missing from a directory that is missing too is a missing path.
uint32_t MissingError(const char* host) {
  char parent[kMaxName];
  const char* slash = std::strrchr(host, '/');
  size_t length = slash == nullptr || slash == host ? 1 : static_cast<size_t>(slash - host);
  if (length >= sizeof parent) return kPathNotFound;
  std::memcpy(parent, slash == nullptr ? "/" : host, length);
  parent[length] = '\0';
  struct stat st {};
  return stat(parent, &st) == 0 && S_ISDIR(st.st_mode) ? kFileNotFound : kPathNotFound;
}

// The byte whose lock stands for a handle's sharing mode: past any offset a file of the stand-in
// systems can have, so that no lock of a byte range meets it.
constexpr off_t kShareByte = off_t{1} << 62;

// Whether another handle holds the file so that this access is denied.
bool Forbidden(int fd, bool writing) {
  struct flock probe {};
  probe.l_type = writing ? F_WRLCK : F_RDLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = kShareByte;
  probe.l_len = 1;
  return fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// Whether another handle has a range of the file's bytes locked.
bool RangeLocked(int fd) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_len = kShareByte;
  return fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// Takes the lock that denies others, as far as the handle's access allows, without waiting.
bool Hold(int fd, Share share, Access access) {
  if (share == Share::kDenyNone) return true;
  struct flock lock {};
  bool can_write = access != Access::kRead;
  bool can_read = access != Access::kWrite;
  if (share == Share::kDenyAll && can_write) {
    lock.l_type = F_WRLCK;
  } else if (can_read) {
    lock.l_type = F_RDLCK;
  } else {
    return true;
  }
  lock.l_whence = SEEK_SET;
  lock.l_start = kShareByte;
  lock.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// A file deleted while this open waited for it is not the file the name now stands for.
bool StillNamed(int fd, const char* host) {
  struct stat held {
  }, named{};
  return fstat(fd, &held) == 0 && stat(host, &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

uint32_t AttributesOf(const struct stat& st, const char* name) {
  uint32_t attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= kAttrDirectory;
  if (name[0] == '.') attributes |= kAttrHidden;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  if (S_ISREG(st.st_mode)) attributes |= kAttrArchive;
  return attributes;
}

void Fill(FoundEntry& f, const struct stat& st, const char* name) {
  std::strncpy(f.name, name, sizeof f.name - 1);
  f.name[sizeof f.name - 1] = '\0';
  f.attributes = AttributesOf(st, name);
  f.modified = st.st_mtime;
  f.accessed = st.st_atime;
  f.size = static_cast<uint64_t>(st.st_size);
}

// Whether the request may create, cut or write the file.
bool Writes(const OpenRequest& request) {
  return request.access != Access::kRead || request.if_exists == IfExists::kReplace ||
         request.if_missing == IfMissing::kCreate;
}

uint32_t Refuse(int& fd, uint32_t error) {
  close(fd);
  fd = -1;
  return error;
}

struct FindContext {
  uint32_t may_have;
  uint32_t must_have;
  FoundEntry* found;
  NameRule rule = nullptr;  // a listing's: only what the systems hold, matched so
  const char* pattern = nullptr;
};

bool Describe(const char* directory, const char* name, void* context) {
  auto* find = static_cast<FindContext*>(context);
  char path[kMaxName];
  size_t dir_length = std::strlen(directory);
  bool slash = dir_length > 0 && directory[dir_length - 1] == '/';
  if (dir_length + std::strlen(name) + 2 > sizeof path) return false;
  std::strcpy(path, directory);
  if (!slash) std::strcat(path, "/");
  std::strcat(path, name);
  struct stat st {};
  if (find->rule != nullptr) {
    if (!find->rule(find->pattern, name) || lstat(path, &st) != 0) return false;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
  } else if (stat(path, &st) != 0 && lstat(path, &st) != 0) {
    return false;
  }
  uint32_t attributes = AttributesOf(st, name);
  if ((attributes & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~find->may_have) != 0)
    return false;
  if ((attributes & find->must_have) != find->must_have) return false;
  Fill(*find->found, st, name);
  return true;
}

}  // namespace

uint32_t OpenFile(const char* name, const OpenRequest& request, int& fd, Opened& opened) {
  fd = -1;
  if (name[0] == '\0') return kFileNotFound;
  if (HasWildcards(name)) return kInvalidName;
  char host[kMaxName];
  uint32_t error = ResolveName(name, host, sizeof host);
  if (error != kNoError) return error;
  // A writer looks at the name itself: a symlink is refused, a dangling one too.
  bool writing = Writes(request);
  struct stat st {};
  bool exists = (writing ? lstat(host, &st) : stat(host, &st)) == 0;
  if (!exists && errno != ENOENT) return DosErrorOfErrno(errno, kAccessDenied);
  if (exists && (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))) return kAccessDenied;
  if (exists && request.if_exists == IfExists::kFail) return kFileExists;
  if (!exists && request.if_missing == IfMissing::kFail) return MissingError(host);
  // Whatever takes the name's place meanwhile is caught by the open itself (O_NOFOLLOW) or by
  // the test after it; O_NONBLOCK keeps a FIFO from waiting for its other end until then.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (request.access == Access::kRead) flags |= O_RDONLY;
  if (request.access == Access::kWrite) flags |= O_WRONLY;
  if (request.access == Access::kReadWrite) flags |= O_RDWR;
  if (writing) flags |= O_NOFOLLOW;
  if (!exists) flags |= O_CREAT | O_EXCL;
  do {
    fd = open(host, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) return MissingError(host);
    // A symlink put in its place, or a FIFO that nobody reads.
    if (errno == ELOOP || errno == ENXIO) return kAccessDenied;
    return DosErrorOfErrno(errno, kAccessDenied);
  }
  struct stat held {};
  if (fstat(fd, &held) != 0 || S_ISDIR(held.st_mode)) return Refuse(fd, kAccessDenied);
  opened = exists ? Opened::kExisted : Opened::kCreated;
  if (!S_ISREG(held.st_mode)) return kNoError;  // a device is neither shared, cut nor dated
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  bool holding_write = request.access != Access::kRead;
  if (Forbidden(fd, holding_write) || !Hold(fd, request.share, request.access) ||
      (request.share == Share::kDenyAll && !StillNamed(fd, host))) {
    return Refuse(fd, kSharingViolation);
  }
  if (exists && request.if_exists == IfExists::kReplace) {
    // Cut only now that the sharing rule allows it.
    if (ftruncate(fd, 0) != 0) return Refuse(fd, DosErrorOfErrno(errno, kAccessDenied));
    futimens(fd, nullptr);
    opened = Opened::kReplaced;
  }
  return kNoError;
}

uint32_t ReadFile(int fd, void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  ssize_t n;
  do {
    n = read(fd, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return DosErrorOfErrno(errno, kReadFault);
  done = static_cast<uint32_t>(n);
  return kNoError;
}

uint32_t WriteFile(int fd, const void* bytes, uint32_t count, uint32_t& done) {
  done = 0;
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (done < count) {
    ssize_t n = write(fd, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosErrorOfErrno(errno, kWriteFault);
    if (n == 0) return kDiskFull;
    done += static_cast<uint32_t>(n);
  }
  return kNoError;
}

uint32_t CloseFile(int fd) {
  if (close(fd) != 0 && errno == EBADF) return kInvalidHandle;
  return kNoError;
}

uint32_t SeekFile(int fd, int64_t offset, int whence, uint64_t& position) {
  off_t p = lseek(fd, offset, whence);
  if (p < 0) return errno == EBADF ? kInvalidHandle : kInvalidParameter;
  position = static_cast<uint64_t>(p);
  return kNoError;
}

uint32_t SetFileSize(int fd, uint64_t size) {
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) return DosErrorOfErrno(errno, kAccessDenied);
  return kNoError;
}

uint32_t SetFileTimes(int fd, const LocalTime* accessed, const LocalTime* modified) {
  struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
  const LocalTime* wanted[2] = {accessed, modified};
  for (int i = 0; i < 2; ++i) {
    if (wanted[i] != nullptr && !HostTimeOf(*wanted[i], times[i].tv_sec)) return kInvalidParameter;
    if (wanted[i] != nullptr) times[i].tv_nsec = 0;
  }
  if (futimens(fd, times) != 0) return DosErrorOfErrno(errno, kAccessDenied);
  return kNoError;
}

uint32_t DeleteFile(const char* name) {
  if (HasWildcards(name)) return kInvalidName;
  char host[kMaxName];
  uint32_t error = ResolveName(name, host, sizeof host);
  if (error != kNoError) return error;
  struct stat st {};
  if (lstat(host, &st) != 0) {
    return errno == ENOENT ? MissingError(host) : DosErrorOfErrno(errno, kPathNotFound);
  }
  // Directories and read-only files are not deleted.
  if (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return kAccessDenied;
  // Only a regular file can be held; anything else is not opened at all.
  if (!S_ISREG(st.st_mode))
    return unlink(host) == 0 ? kNoError : DosErrorOfErrno(errno, kAccessDenied);
  int fd = open(host, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return DosErrorOfErrno(errno, kAccessDenied);
  // Held while it goes, so that no other process takes the file in between.
  if (Forbidden(fd, true) || RangeLocked(fd) || !Hold(fd, Share::kDenyAll, Access::kReadWrite)) {
    close(fd);
    return kSharingViolation;
  }
  error = unlink(host) == 0 ? kNoError : DosErrorOfErrno(errno, kAccessDenied);
  close(fd);
  return error;
}

uint32_t LockRange(int fd, uint64_t offset, uint64_t length, bool shared) {
  if (length == 0 || offset >= static_cast<uint64_t>(kShareByte) ||
      length > static_cast<uint64_t>(kShareByte) - offset) {
    return kInvalidParameter;
  }
  struct flock lock {};
  lock.l_type = shared ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return kNoError;
  if (errno == EAGAIN || errno == EACCES) return kLockViolation;
  return errno == EBADF ? kAccessDenied : DosErrorOfErrno(errno, kLockViolation);
}

uint32_t UnlockRange(int fd, uint64_t offset, uint64_t length) {
  if (length == 0 || offset >= static_cast<uint64_t>(kShareByte)) return kInvalidParameter;
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return kNoError;
  return errno == EBADF ? kInvalidHandle : kInvalidParameter;
}

uint32_t QueryHandleKind(int fd, HandleInfo& info) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return kInvalidHandle;
  info = {HandleKind::kDiskFile, false, false};
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) info.kind = HandleKind::kPipe;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    info.kind = HandleKind::kDevice;
    info.terminal = isatty(fd) == 1;
    info.null_device = S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3);
  }
  return kNoError;
}

uint32_t DescribeOpenFile(int fd, FoundEntry& found) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return kInvalidHandle;
  Fill(found, st, "");
  return kNoError;
}

// Splits a name into the host path of its directory and its last component.
uint32_t SplitSearch(const char* wanted, char* host, char* pattern, size_t pattern_size) {
  // The directory part keeps its drive and last separator; the rest is the pattern.
  const char* last = wanted;
  for (const char* p = wanted; *p != '\0'; ++p) {
    if (IsSeparator(*p) || (p == wanted + 1 && *p == ':')) last = p + 1;
  }
  if (*last == '\0') return kPathNotFound;
  if (std::strlen(last) >= pattern_size) return kNameTooLong;
  std::strcpy(pattern, last);
  char directory[kMaxName];
  size_t dir_length = static_cast<size_t>(last - wanted);
  if (dir_length >= sizeof directory) return kNameTooLong;
  std::memcpy(directory, wanted, dir_length);
  directory[dir_length] = '\0';
  uint32_t error = ResolveName(directory, host, kMaxName);
  if (error != kNoError) return error;
  struct stat st {};
  if (stat(host, &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
  return kNoError;
}

uint32_t FindFirst(const char* wanted, uint32_t may_have, uint32_t must_have, FoundEntry& found) {
  char host[kMaxName];
  char pattern[256];
  uint32_t error = SplitSearch(wanted, host, pattern, sizeof pattern);
  if (error != kNoError) return error;
  FindContext context = {may_have, must_have, &found};
  char name[256];
  // A plain name is looked up as written before any other letter case is tried.
  if (!HasWildcards(pattern) && Describe(host, pattern, &context)) return kNoError;
  if (FindInDirectory(host, pattern, name, sizeof name, Describe, &context)) return kNoError;
  return kNoMoreFiles;
}

uint32_t BeginSearch(const char* wanted, uint32_t may_have, uint32_t must_have,
                     DirectorySearch& search) {
  search.may_have = may_have;
  search.must_have = must_have;
  search.position = 0;
  return SplitSearch(wanted, search.directory, search.pattern, sizeof search.pattern);
}

uint32_t FindNext(DirectorySearch& search, NameRule rule, FoundEntry& found) {
  FindContext context = {search.may_have, search.must_have, &found, rule, search.pattern};
  char name[256];
  if (NextInDirectory(search.directory, search.position, Describe, &context, name, sizeof name)) {
    return kNoError;
  }
  return kNoMoreFiles;
}

}  // namespace standin
