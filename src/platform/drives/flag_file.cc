// The flag file of the job being sent, for the OS2 and DPMI builds: opened for writing or made,
// then locked through the backend (OS2: DosSetFileLocks; DPMI: no lock, DOS runs one program at
// a time). The systems tell no file's identity, so a file this run made is removed by its name,
// and only once the lock is gone: neither system removes a file that another process has open.
#include "platform/drives/drives.h"

namespace hatchlet {
namespace {

struct HeldFlag {
  backend::Handle handle = backend::kNoHandle;
  bool locked = false;
  bool made = false;  // made by this run for the lock, and not yet dated
  ShortStr name;
};

HeldFlag held;

// An existing regular file opened for writing as it is, or a new one made and dated at once as
// never sent.
bool OpenOrMake(const ShortStr& name, backend::Handle& handle, bool& made) {
  // One made by another run between the two tries is opened on the next.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SystemError error;
    handle = backend::OpenFile(name, backend::kOpenUpdate, error);
    made = false;
    if (handle != backend::kNoHandle) return true;
    if (error.dos != errors::kFileNotFound) return false;
    handle = backend::OpenFile(name, backend::kOpenCreateNew, error);
    made = true;
    if (handle == backend::kNoHandle) {
      if (error.dos == errors::kAccessDenied && FileDate(name) != kMissingFile) continue;
      return false;
    }
    if (backend::SetFileDate(handle, backend::kNeverSentDate, error)) return true;
    backend::CloseFile(handle, error);
    backend::DeleteFile(name, error);
    return false;
  }
  return false;
}

void LetGo() {
  if (held.handle == backend::kNoHandle) return;
  if (held.locked) backend::UnlockFlagFile(held.handle);
  SystemError ignored;
  backend::CloseFile(held.handle, ignored);
  held.handle = backend::kNoHandle;
}

}  // namespace

FlagHold HoldFlagFile(const ShortStr& flagname) {
  ReleaseHeldFlag();
  HeldFlag next;
  next.name = flagname;
  // A file that another run removes between this run's open and its lock is looked for once more.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!OpenOrMake(flagname, next.handle, next.made)) return FlagHold::kCannotBeMade;
    backend::FlagLock lock = backend::LockFlagFile(next.handle, flagname);
    SystemError ignored;
    if (lock == backend::FlagLock::kByRun) {
      backend::CloseFile(next.handle, ignored);  // a file just made is the other run's now
      return FlagHold::kHeldByRun;
    }
    next.locked = lock == backend::FlagLock::kLocked;
    if (FileDate(flagname) != kMissingFile) {
      held = next;
      if (lock == backend::FlagLock::kByReader) {
        ReleaseHeldFlag();
        return FlagHold::kByReader;
      }
      return lock == backend::FlagLock::kNoLock ? FlagHold::kHeldNoLock : FlagHold::kHeld;
    }
    if (next.locked) backend::UnlockFlagFile(next.handle);
    backend::CloseFile(next.handle, ignored);
  }
  return FlagHold::kHeldByRun;
}

PackedFileTime HeldFlagDate() {
  PackedFileTime when = kMissingFile;
  SystemError ignored;
  if (held.handle == backend::kNoHandle || !backend::FileDateOf(held.handle, when, ignored)) {
    return kMissingFile;
  }
  return when;
}

// A handle open for writing may set any date: every flag this run writes takes the moment.
FlagDating DateHeldFlag(PackedFileTime when) {
  if (held.handle == backend::kNoHandle) return FlagDating::kFailed;
  SystemError error;
  bool dated = backend::SetFileDate(held.handle, when, error);
  held.made = false;
  LetGo();
  return dated ? FlagDating::kDated : FlagDating::kFailed;
}

void ReleaseHeldFlag() {
  if (held.handle == backend::kNoHandle) return;
  bool remove = held.made;
  LetGo();
  SystemError ignored;
  if (remove) backend::DeleteFile(held.name, ignored);
  held = HeldFlag{};
}

}  // namespace hatchlet
