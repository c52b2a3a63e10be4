// Job locks: a mutex in the Global namespace, named after the flag file's full path, so that runs
// in every session meet at it. Taken without waiting; it goes with its handle when the job is
// done or the process ends, however it ends. No file is involved.
#include <windows.h>

#include "platform/backend.h"
#include "platform/win32/win32_internal.h"

namespace hatchlet {
namespace {

HANDLE lock_mutex = nullptr;

}  // namespace

bool LockJob(const ShortStr& full_flag_path) {
  UnlockJob();
  // Letter case does not tell the system's file names apart.
  backend::CName name;
  backend::ToCName(
      ShortStr("Global\\") + backend::JobLockName("hatchlet-job-", full_flag_path, true), name);
  HANDLE h = CreateMutexA(nullptr, FALSE, name);
  if (h == nullptr) {
    // Made by another user, whose mutex this one may not open: held, or as good as held.
    return GetLastError() != ERROR_ACCESS_DENIED;
  }
  switch (WaitForSingleObject(h, 0)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:  // its last holder ended without releasing it
      lock_mutex = h;
      return true;
    case WAIT_TIMEOUT:
      CloseHandle(h);
      return false;
    default:
      CloseHandle(h);
      return true;  // no lock to be had
  }
}

void UnlockJob() {
  if (lock_mutex == nullptr) return;
  ReleaseMutex(lock_mutex);
  CloseHandle(lock_mutex);
  lock_mutex = nullptr;
}

}  // namespace hatchlet
