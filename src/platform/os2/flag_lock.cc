// The job's lock on its flag file: DosSetFileLocks over the whole file, exclusive, without
// waiting. Where another handle's lock stands in the way, a shared lock tried on a second handle
// tells a reader (whose lock is shared) from a run (whose lock is exclusive), and is let go at
// once.
#include "platform/drives/drives.h"
#include "platform/os2/os2_internal.h"

namespace hatchlet {
namespace {

// Every byte a file of the system can have.
constexpr LONG kWholeFile = 0x7FFFFFFF;

APIRET Lock(HFILE file, ULONG flags) {
  FILELOCK whole = {0, kWholeFile};
  return DosSetFileLocks(file, nullptr, &whole, 0, flags);
}

}  // namespace

backend::FlagLock backend::LockFlagFile(Handle h, const ShortStr& name) {
  // A holder that lets go between the refusal and the shared lock's test is asked after again,
  // a few times; one whose shared lock is granted every time is a reader's.
  constexpr int kLockAttempts = 4;  // the first ask and at most three more
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    APIRET rc = Lock(static_cast<HFILE>(h), 0);
    if (rc == NO_ERROR) return FlagLock::kLocked;
    if (rc != ERROR_LOCK_VIOLATION) return FlagLock::kNoLock;
    SystemError error;
    Handle reader = OpenFile(name, kOpenRead, error);
    if (reader == kNoHandle) return FlagLock::kByReader;
    bool shared = Lock(static_cast<HFILE>(reader), LOCK_SHARED) == NO_ERROR;
    if (shared) {
      FILELOCK whole = {0, kWholeFile};
      DosSetFileLocks(static_cast<HFILE>(reader), &whole, nullptr, 0, 0);
    }
    CloseFile(reader, error);
    if (!shared) return FlagLock::kByRun;  // an exclusive lock, which only a writer takes
  }
  return FlagLock::kByReader;
}

void backend::UnlockFlagFile(Handle h) {
  FILELOCK whole = {0, kWholeFile};
  DosSetFileLocks(static_cast<HFILE>(h), &whole, nullptr, 0, 0);
}

bool backend::FileDateOf(Handle h, PackedFileTime& when, SystemError& error) {
  FILESTATUS3 status{};
  APIRET rc = DosQueryFileInfo(static_cast<HFILE>(h), FIL_STANDARD, &status, sizeof status);
  if (rc != NO_ERROR) {
    error = os2::ErrorOf(rc, errors::kInvalidHandle);
    return false;
  }
  const FDATE& d = status.fdateLastWrite;
  const FTIME& t = status.ftimeLastWrite;
  when = PackFileTime(DateParts{d.year + 1980, d.month, d.day, t.hours, t.minutes, t.twosecs * 2});
  return true;
}

}  // namespace hatchlet
