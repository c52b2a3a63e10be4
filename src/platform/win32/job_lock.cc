// Job locks: "<flag file>.lock", opened for this run alone and deleted when its handle closes,
// whether by UnlockJob or by the end of the process. A run that finds it open elsewhere waits
// and tries again.
#include <windows.h>

#include <cstring>

#include "platform/backend.h"

namespace hatchlet {
namespace {

constexpr char kSuffix[] = ".lock";
constexpr DWORD kRetryMilliseconds = 50;

HANDLE lock_handle = INVALID_HANDLE_VALUE;

// A lock file that exists as a writable file is held by another run, or is just going away;
// anything else under its name would be waited for in vain.
bool HeldElsewhere(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

}  // namespace

bool LockJob(const ShortStr& flagname) {
  UnlockJob();
  // Two spellings of one flag file must meet at one lock.
  ShortStr full = FullPath(flagname);
  if (full.Empty() || std::memchr(full.Bytes(), 0, static_cast<size_t>(full.Length()))) {
    return false;
  }
  char path[ShortStr::kCapacity + sizeof kSuffix];
  std::memcpy(path, full.Bytes(), static_cast<size_t>(full.Length()));
  std::memcpy(path + full.Length(), kSuffix, sizeof kSuffix);
  for (;;) {
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      lock_handle = h;
      return true;
    }
    DWORD e = GetLastError();
    // Access is denied, too, while the last holder's file is being deleted; a directory that
    // cannot take the file at all leaves no file behind.
    if (e != ERROR_SHARING_VIOLATION && (e != ERROR_ACCESS_DENIED || !HeldElsewhere(path))) {
      return false;
    }
    Sleep(kRetryMilliseconds);
  }
}

void UnlockJob() {
  if (lock_handle == INVALID_HANDLE_VALUE) return;
  CloseHandle(lock_handle);
  lock_handle = INVALID_HANDLE_VALUE;
}

}  // namespace hatchlet
