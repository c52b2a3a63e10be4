// The flag file of the job being sent, held under LockFileEx (exclusive, failing at once) on a
// handle opened for writing with every share mode, so that nobody is kept out of the file by
// the sharing rule; the handle is not inherited. Where the exclusive lock is refused, a shared
// lock tried on a second handle tells a reader (whose lock is shared) from a run, and is let go
// at once. A file made for the lock is removed through its own handle, so only that file goes.
#include <windows.h>

#include "platform/backend.h"
#include "platform/win32/local_time.h"
#include "platform/win32/win32_internal.h"

namespace hatchlet {
namespace {

constexpr DWORD kEveryShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kRefused =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;

struct HeldFlag {
  HANDLE file = INVALID_HANDLE_VALUE;
  bool locked = false;
  bool made = false;  // made by this run for the lock, and not yet dated
};

HeldFlag held;

enum class Opened : uint8_t { kOpened, kMissing, kRefused, kInUse };

// A disk file that is no directory, device or link, with one name.
bool IsFlagFile(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
         (info.dwFileAttributes & kRefused) == 0 && info.nNumberOfLinks == 1;
}

Opened OpenFlag(const char* path, DWORD disposition, DWORD access, HANDLE& file) {
  file = CreateFileA(path, access, kEveryShare, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) {
      return Opened::kMissing;
    }
    if (win32::HeldWithoutWriteSharing(e)) return Opened::kInUse;
    return Opened::kRefused;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!IsFlagFile(file, info)) {
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    return Opened::kRefused;
  }
  return Opened::kOpened;
}

// An existing flag file, or a new one made and dated at once as never sent; a new one may be
// removed again through its handle.
Opened OpenOrMake(const char* path, HANDLE& file, bool& made) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Looked at before it is opened, so that no link, directory or device, nor anything the
    // system cannot tell as a file (wine's view of a FIFO), is opened at all.
    made = false;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if ((attributes & kRefused) != 0) return Opened::kRefused;
      Opened opened = OpenFlag(path, OPEN_EXISTING, GENERIC_WRITE, file);
      if (opened != Opened::kMissing) return opened;
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
      return Opened::kRefused;
    }
    made = true;
    Opened opened = OpenFlag(path, CREATE_NEW, GENERIC_WRITE | DELETE, file);
    if (opened == Opened::kMissing) continue;  // made by another run meanwhile: open that
    if (opened != Opened::kOpened) return opened;
    SystemError error;
    if (backend::SetFileDate(reinterpret_cast<backend::Handle>(file), backend::kNeverSentDate,
                             error)) {
      return Opened::kOpened;
    }
    FILE_DISPOSITION_INFO remove = {TRUE};
    SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove);
    CloseHandle(file);
    return Opened::kRefused;
  }
  return Opened::kRefused;
}

bool LockWhole(HANDLE file, DWORD flags) {
  OVERLAPPED from_start = {};
  return LockFileEx(file, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &from_start);
}

void UnlockWhole(HANDLE file) {
  OVERLAPPED from_start = {};
  UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &from_start);
}

enum class Locked : uint8_t { kLocked, kByReader, kByRun, kNoLock };

// A holder that lets go between the refusal and the shared lock's test is asked after again, a
// few times; one whose shared lock is granted every time is a reader's.
constexpr int kLockAttempts = 4;  // the first ask and at most three more

Locked Lock(HANDLE file, const char* path) {
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    if (LockWhole(file, LOCKFILE_EXCLUSIVE_LOCK)) return Locked::kLocked;
    DWORD e = GetLastError();
    if (e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION) return Locked::kNoLock;
    if (e != ERROR_LOCK_VIOLATION && e != ERROR_IO_PENDING) return Locked::kByReader;
    HANDLE second = CreateFileA(path, GENERIC_READ, kEveryShare, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (second == INVALID_HANDLE_VALUE) return Locked::kByReader;
    bool shared = LockWhole(second, 0);
    if (shared) UnlockWhole(second);
    CloseHandle(second);
    if (!shared) return Locked::kByRun;  // an exclusive lock, which only a writer takes
  }
  return Locked::kByReader;
}

// Whether the name still stands for the open file: another run may have removed or replaced it.
bool StillNamed(HANDLE file, const char* path) {
  HANDLE named = CreateFileA(path, FILE_READ_ATTRIBUTES, kEveryShare, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a, b;
  bool same = GetFileInformationByHandle(file, &a) && GetFileInformationByHandle(named, &b) &&
              a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
              a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(named);
  return same;
}

void LetGo() {
  if (held.file == INVALID_HANDLE_VALUE) return;
  if (held.locked) UnlockWhole(held.file);
  CloseHandle(held.file);
  held = HeldFlag{};
}

}  // namespace

bool win32::HeldWithoutWriteSharing(uint32_t e) {
  return e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION;
}

FlagHold HoldFlagFile(const ShortStr& flagname) {
  ReleaseHeldFlag();
  // Nothing held back may wait on a full output pipe while the job is held.
  backend::FlushStandardOutput();
  backend::CName path;
  if (!backend::ToCName(flagname, path) || win32::NamesDevice(path)) {
    return FlagHold::kCannotBeMade;
  }
  // A file that another run removes or replaces between this run's open and its lock is looked
  // for once more.
  for (int attempt = 0; attempt < 2; ++attempt) {
    HeldFlag next;
    Opened opened = OpenOrMake(path, next.file, next.made);
    if (opened == Opened::kInUse) return FlagHold::kInUse;
    if (opened != Opened::kOpened) return FlagHold::kCannotBeMade;
    Locked locked = Lock(next.file, path);
    if (locked == Locked::kByRun) {
      CloseHandle(next.file);  // a file just made is the other run's now
      return FlagHold::kHeldByRun;
    }
    next.locked = locked == Locked::kLocked;
    if (StillNamed(next.file, path)) {
      held = next;
      if (locked == Locked::kByReader) {
        ReleaseHeldFlag();
        return FlagHold::kByReader;
      }
      return locked == Locked::kNoLock ? FlagHold::kHeldNoLock : FlagHold::kHeld;
    }
    if (next.locked) UnlockWhole(next.file);
    CloseHandle(next.file);
  }
  return FlagHold::kHeldByRun;
}

PackedFileTime HeldFlagDate() {
  FILETIME written;
  SYSTEMTIME t;
  if (held.file == INVALID_HANDLE_VALUE || !GetFileTime(held.file, nullptr, nullptr, &written) ||
      !win32::UtcToLocal(written, nullptr, t)) {
    return kMissingFile;
  }
  return PackFileTime(DateParts{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond});
}

// A handle open for writing may set any date: every flag this run writes takes the moment.
FlagDating DateHeldFlag(PackedFileTime when) {
  if (held.file == INVALID_HANDLE_VALUE) return FlagDating::kFailed;
  SystemError error;
  bool dated = backend::SetFileDate(reinterpret_cast<backend::Handle>(held.file), when, error);
  held.made = false;
  LetGo();
  return dated ? FlagDating::kDated : FlagDating::kFailed;
}

void ReleaseHeldFlag() {
  if (held.file == INVALID_HANDLE_VALUE) return;
  // Through its own handle, while still locked: whatever else took the name meanwhile stays.
  if (held.made) {
    FILE_DISPOSITION_INFO remove = {TRUE};
    SetFileInformationByHandle(held.file, FileDispositionInfo, &remove, sizeof remove);
  }
  LetGo();
}

}  // namespace hatchlet
