// Files of a stand-in system on the host. Handles are host file descriptors. Sharing modes hold
// through locks of the open file (Linux's OFD locks), which belong to the handle as a sharing
// mode does: a handle opened to deny others keeps a lock on one byte far past the end of any file
// the systems can have, and an open that such a lock forbids fails with kSharingViolation, as
// does deleting a file held so. The systems' own locks of byte ranges are OFD locks of those
// bytes, so the two never meet; a file with a range locked by another handle is not deleted
// either, as neither system deletes a file that another process has open.
//
// Neither system knows host symlinks, FIFOs or device nodes under a file's name. An open that
// may create, cut or write refuses a symlink (kAccessDenied) and never goes through one; reading
// follows it. A FIFO or device is opened without waiting for its other end and left as it is,
// neither cut nor dated, and its handle tells what it is (QueryHandleKind), as a handle of a
// device does on both systems.
#pragma once

#include <cstdint>
#include <ctime>

#include "standins/host/host_clock.h"
#include "standins/host/host_paths.h"

namespace standin {

enum class Access : uint8_t { kRead, kWrite, kReadWrite };
enum class Share : uint8_t { kDenyNone, kDenyWrite, kDenyAll };
enum class IfExists : uint8_t { kFail, kOpen, kReplace };
enum class IfMissing : uint8_t { kFail, kCreate };
enum class Opened : uint8_t { kExisted, kCreated, kReplaced };

struct OpenRequest {
  Access access = Access::kRead;
  Share share = Share::kDenyNone;
  IfExists if_exists = IfExists::kOpen;
  IfMissing if_missing = IfMissing::kFail;
};

// Directories cannot be opened; a replaced file is dated now, as a new file would be. An
// existing FIFO or device counts as kExisted whatever the request.
uint32_t OpenFile(const char* name, const OpenRequest& request, int& fd, Opened& opened);
uint32_t ReadFile(int fd, void* buffer, uint32_t count, uint32_t& done);
uint32_t WriteFile(int fd, const void* bytes, uint32_t count, uint32_t& done);
uint32_t CloseFile(int fd);
// `whence` as for lseek; the new position from the start of the file.
uint32_t SeekFile(int fd, int64_t offset, int whence, uint64_t& position);
uint32_t SetFileSize(int fd, uint64_t size);
// Sets the file's dates from local times; a null time leaves its date as it is.
uint32_t SetFileTimes(int fd, const LocalTime* accessed, const LocalTime* modified);
// Removes the entry of that name, a symlink itself rather than its target; never a directory.
uint32_t DeleteFile(const char* name);

// Locks `length` bytes from `offset` for this handle without waiting, shared or exclusive: an
// exclusive lock takes a handle that may write, a shared one a handle that may read
// (kAccessDenied otherwise). kLockViolation while another handle's lock stands in the way.
uint32_t LockRange(int fd, uint64_t offset, uint64_t length, bool shared);
uint32_t UnlockRange(int fd, uint64_t offset, uint64_t length);

enum class HandleKind : uint8_t {
  kDiskFile,
  kDevice,  // a character or block device
  kPipe,    // a FIFO or a socket
};
struct HandleInfo {
  HandleKind kind;
  bool terminal;     // a device that is a terminal
  bool null_device;  // the host's /dev/null
};
uint32_t QueryHandleKind(int fd, HandleInfo& info);

// DOS attribute bits; volume labels never occur on the host.
inline constexpr uint32_t kAttrReadOnly = 0x01;
inline constexpr uint32_t kAttrHidden = 0x02;
inline constexpr uint32_t kAttrSystem = 0x04;
inline constexpr uint32_t kAttrDirectory = 0x10;
inline constexpr uint32_t kAttrArchive = 0x20;

struct FoundEntry {
  char name[256];
  uint32_t attributes;  // directories are kAttrDirectory, dot files hidden, unwritable read-only
  time_t modified;
  time_t accessed;
  uint64_t size;
};

// What a search would report of the open file; its name is left empty.
uint32_t DescribeOpenFile(int fd, FoundEntry& found);

// The first entry that matches `wanted` (wildcards in its last component), whose hidden, system
// and directory bits all lie within `may_have` and which has every bit of `must_have`.
// kNoMoreFiles when there is none.
uint32_t FindFirst(const char* wanted, uint32_t may_have, uint32_t must_have, FoundEntry& found);

// A search that goes on entry by entry, as DosFindNext and INT 21h 4Fh go on with one. It lists
// what the systems' directories can hold, regular files and directories: a host symlink, FIFO or
// device node is left out, as neither system has them.
using NameRule = bool (*)(const char* pattern, const char* name);
struct DirectorySearch {
  char directory[kMaxName];  // the host path of the directory searched
  char pattern[256];  // the last component of the name asked for, as the caller's rule reads it
  uint32_t may_have;
  uint32_t must_have;
  uint32_t position;  // the directory's entries gone past
};
// Sets the search up at the start of the directory of `wanted`, whose last component becomes the
// pattern; kPathNotFound when that directory is missing.
uint32_t BeginSearch(const char* wanted, uint32_t may_have, uint32_t must_have,
                     DirectorySearch& search);
// The next entry that `rule` matches and the attribute masks (as FindFirst's) take; kNoMoreFiles
// when none is left.
uint32_t FindNext(DirectorySearch& search, NameRule rule, FoundEntry& found);

}  // namespace standin
