// Job locks: a named mutex semaphore per flag file, owned while its job is locked. The system
// takes the semaphore from a process that ends, however it ends, and the lock makes no file.
// Nothing waits: a semaphore that another process owns means that another run has the job.
#include "platform/backend.h"
#include "platform/os2/os2_internal.h"

namespace hatchlet {
namespace {

// The hash follows in components of eight characters, which every file system takes in a
// semaphore's name.
constexpr char kPrefix[] = "\\SEM32\\HATCHLET\\JOB";
constexpr int kComponent = 8;
// Another run may close the semaphore between this run's create and open; a few more tries
// find it gone or owned.
constexpr int kAttempts = 3;
constexpr BOOL32 kOwnedFromTheStart = 1;

bool held = false;
HMTX lock = 0;

bool SemaphoreName(const ShortStr& full_flag_path, backend::CName& name) {
  ShortStr joined = backend::JobLockName(kPrefix, full_flag_path, /*fold_case=*/true);
  constexpr int kPrefixLength = sizeof kPrefix - 1;
  ShortStr split = SubText(joined, 1, kPrefixLength);
  for (int i = kPrefixLength + 1; i <= joined.Length(); i += kComponent) {
    split.Append('\\');
    split.Append(SubText(joined, i, kComponent));
  }
  return backend::ToCName(split, name);
}

void Hold(HMTX semaphore) {
  lock = semaphore;
  held = true;
}

}  // namespace

bool LockJob(const ShortStr& full_flag_path) {
  UnlockJob();
  backend::CName name;
  if (!SemaphoreName(full_flag_path, name)) return true;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    HMTX semaphore = 0;
    APIRET rc = DosCreateMutexSem(name, &semaphore, 0, kOwnedFromTheStart);
    if (rc == NO_ERROR) {
      Hold(semaphore);
      return true;
    }
    // Anything but an existing semaphore leaves no lock to be had: the job goes on without one.
    if (rc != ERROR_DUPLICATE_NAME) return true;
    semaphore = 0;
    rc = DosOpenMutexSem(name, &semaphore);
    if (rc == ERROR_SEM_NOT_FOUND) continue;
    if (rc != NO_ERROR && !(rc == ERROR_SEM_OWNER_DIED && semaphore != 0)) return true;
    rc = DosRequestMutexSem(semaphore, SEM_IMMEDIATE_RETURN);
    // A run that died owning it left its job undone.
    if (rc == NO_ERROR || rc == ERROR_SEM_OWNER_DIED) {
      Hold(semaphore);
      return true;
    }
    DosCloseMutexSem(semaphore);
    return rc != ERROR_TIMEOUT;
  }
  return true;
}

void UnlockJob() {
  if (!held) return;
  held = false;
  DosReleaseMutexSem(lock);
  DosCloseMutexSem(lock);
}

}  // namespace hatchlet
