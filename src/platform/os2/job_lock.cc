// Job locks: "<flag file>.lock", opened by this run alone (others denied reading and writing)
// and deleted when the job is done. A run that finds it held elsewhere waits and tries again. A
// run that dies leaves the file behind unheld, and the next run takes it over.
#include "platform/backend.h"
#include "platform/os2/os2_internal.h"
#include "platform/os2/standin/doscalls.h"

namespace hatchlet {
namespace {

constexpr char kSuffix[] = ".lock";
constexpr ULONG kRetryMilliseconds = 50;

bool held = false;
HFILE lock_handle = 0;
os2::CName lock_path;

}  // namespace

bool LockJob(const ShortStr& flagname) {
  UnlockJob();
  // Two spellings of one flag file must meet at one lock.
  ShortStr path = FullPath(flagname);
  if (path.Empty() || !path.Append(kSuffix) || !os2::ToCName(path, lock_path)) return false;
  for (;;) {
    ULONG action = 0;
    APIRET rc =
        DosOpen(lock_path, &lock_handle, &action, 0, FILE_NORMAL,
                OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE | OPEN_FLAGS_NOINHERIT, nullptr);
    if (rc == NO_ERROR) {
      held = true;
      return true;
    }
    if (rc != ERROR_SHARING_VIOLATION) return false;
    DosSleep(kRetryMilliseconds);
  }
}

void UnlockJob() {
  if (!held) return;
  held = false;
  DosClose(lock_handle);
  // Refused while a waiting run holds the file already; that run deletes it in its turn.
  DosDelete(lock_path);
}

}  // namespace hatchlet
