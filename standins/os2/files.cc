// DosOpen, DosRead, DosWrite, DosClose, DosSetFilePtr, DosSetFileSize, DosSetFileLocks and
// DosDelete on the host. A file handle is a host file descriptor.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <initializer_list>

#include "standins/host/error_numbers.h"
#include "standins/host/host_files.h"
#include "standins/os2/os2_standin.h"

namespace os2_standin {

// Turns OS/2 file calls into calls of the host layer and brings their error numbers back through
// FromHost, which leaves each number as it is except kFileExists. DosOpen translates its flag
// words into an OpenRequest and hands out the descriptor as the handle that the read, write, seek,
// size, lock and close calls cast back to an int. Nothing is remembered here between calls:
// position, size and locks live with the host's descriptor.
APIRET FromHost(uint32_t error) {
  // A file that is there when it must not be, or missing when it must be there.
  return error == standin::kFileExists ? ERROR_OPEN_FAILED : error;
}

}  // namespace os2_standin

using os2_standin::FromHost;

// Decodes four bit fields, one switch each, before anything is opened, so a value outside the
// listed ones is refused with no file made and no descriptor to close. The fifth and the last
// argument have no name and no effect.
APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG,
               ULONG fsOpenFlags, ULONG fsOpenMode, PVOID) {
  standin::OpenRequest request;
  // The low four bits say what to do with a file that exists, the next four what to do with one
  // that is missing. Both must hold a listed value, since each switch refuses anything else.
  switch (fsOpenFlags & 0x0F) {
    case OPEN_ACTION_FAIL_IF_EXISTS:
      request.if_exists = standin::IfExists::kFail;
      break;
    case OPEN_ACTION_OPEN_IF_EXISTS:
      request.if_exists = standin::IfExists::kOpen;
      break;
    case OPEN_ACTION_REPLACE_IF_EXISTS:
      request.if_exists = standin::IfExists::kReplace;
      break;
    default:
      return ERROR_INVALID_PARAMETER;
  }
  switch (fsOpenFlags & 0xF0) {
    case OPEN_ACTION_FAIL_IF_NEW:
      request.if_missing = standin::IfMissing::kFail;
      break;
    case OPEN_ACTION_CREATE_IF_NEW:
      request.if_missing = standin::IfMissing::kCreate;
      break;
    default:
      return ERROR_INVALID_PARAMETER;
  }
  switch (fsOpenMode & 0x07) {
    case OPEN_ACCESS_READONLY:
      request.access = standin::Access::kRead;
      break;
    case OPEN_ACCESS_WRITEONLY:
      request.access = standin::Access::kWrite;
      break;
    case OPEN_ACCESS_READWRITE:
      request.access = standin::Access::kReadWrite;
      break;
    default:
      return ERROR_INVALID_PARAMETER;
  }
  switch (fsOpenMode & 0x70) {
    case OPEN_SHARE_DENYREADWRITE:
      request.share = standin::Share::kDenyAll;
      break;
    case OPEN_SHARE_DENYWRITE:
      request.share = standin::Share::kDenyWrite;
      break;
    case OPEN_SHARE_DENYREAD:  // not held against others on the host
    case OPEN_SHARE_DENYNONE:
      request.share = standin::Share::kDenyNone;
      break;
    default:
      return ERROR_INVALID_PARAMETER;
  }
  int fd = -1;
  standin::Opened opened;
  uint32_t error = standin::OpenFile(pszFileName, request, fd, opened);
  // FromHost changes kFileExists alone, so a missing file that was not to be created gets its OS/2
  // code here. With kCreate asked for, kFileNotFound has another cause and goes on to FromHost.
  if (error == standin::kFileNotFound && request.if_missing == standin::IfMissing::kFail) {
    return ERROR_OPEN_FAILED;
  }
  if (error != standin::kNoError) return FromHost(error);
  // The wished size applies to a file just created or truncated; one that was opened as it stood
  // keeps its length.
  if (opened != standin::Opened::kExisted && cbFile > 0) standin::SetFileSize(fd, cbFile);
  // Handles go to child programs unless the opener says otherwise.
  if ((fsOpenMode & OPEN_FLAGS_NOINHERIT) == 0) fcntl(fd, F_SETFD, 0);
  *phf = static_cast<HFILE>(fd);
  if (pulAction != nullptr) {
    *pulAction = opened == standin::Opened::kExisted   ? FILE_EXISTED
                 : opened == standin::Opened::kCreated ? FILE_CREATED
                                                       : FILE_TRUNCATED;
  }
  return NO_ERROR;
}

APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
  uint32_t done = 0;
  uint32_t error = standin::ReadFile(static_cast<int>(hFile), pBuffer, cbRead, done);
  *pcbActual = done;
  return FromHost(error);
}

APIRET DosWrite(HFILE hFile, PVOID pBuffer, ULONG cbWrite, PULONG pcbActual) {
  uint32_t done = 0;
  uint32_t error = standin::WriteFile(static_cast<int>(hFile), pBuffer, cbWrite, done);
  *pcbActual = done;
  return FromHost(error);
}

APIRET DosClose(HFILE hFile) { return FromHost(standin::CloseFile(static_cast<int>(hFile))); }

APIRET DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual) {
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  // A method above FILE_END has been given SEEK_END by the line before, so it must be turned away
  // before the seek.
  if (method > FILE_END) return ERROR_INVALID_PARAMETER;
  uint64_t position = 0;
  uint32_t error = standin::SeekFile(static_cast<int>(hFile), ib, whence, position);
  if (error == standin::kNoError && ibActual != nullptr) *ibActual = static_cast<ULONG>(position);
  return FromHost(error);
}

APIRET DosSetFileSize(HFILE hFile, ULONG cbSize) {
  return FromHost(standin::SetFileSize(static_cast<int>(hFile), cbSize));
}

APIRET DosDelete(PCSZ pszFile) { return FromHost(standin::DeleteFile(pszFile)); }

// The host takes a lock or refuses it at once; a timeout is waited out by trying again.
APIRET DosSetFileLocks(HFILE hFile, PFILELOCK pflUnlock, PFILELOCK pflLock, ULONG timeout,
                       ULONG flags) {
  int fd = static_cast<int>(hFile);
  // Both ranges are checked before either is used, so a bad lock range cannot leave the unlock
  // half done. The fields are signed, and a negative one would become a huge number in the cast to
  // uint64_t.
  for (PFILELOCK range : {pflUnlock, pflLock}) {
    if (range != nullptr && (range->lOffset < 0 || range->lRange < 0)) {
      return ERROR_INVALID_PARAMETER;
    }
  }
  // Unlocking comes first, so one call can give up a range and take another. A null pointer or a
  // length of 0 means that there is nothing to do for that half.
  if (pflUnlock != nullptr && pflUnlock->lRange > 0) {
    uint32_t error = standin::UnlockRange(fd, static_cast<uint64_t>(pflUnlock->lOffset),
                                          static_cast<uint64_t>(pflUnlock->lRange));
    if (error != standin::kNoError) return FromHost(error);
  }
  if (pflLock == nullptr || pflLock->lRange == 0) return NO_ERROR;
  constexpr long kPollNanoseconds = 10 * 1000 * 1000;
  struct timespec start {};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    uint32_t error =
        standin::LockRange(fd, static_cast<uint64_t>(pflLock->lOffset),
                           static_cast<uint64_t>(pflLock->lRange), (flags & LOCK_SHARED) != 0);
    // A refused lock is the one result worth another try; success and all other errors end the
    // call at once.
    if (error != standin::kLockViolation) return FromHost(error);
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative and then corrects the seconds: from 1.9 s to 2.1 s gives
    // 1000 - 800 = 200 ms.
    long long waited =
        (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
    // Tested after the attempt, so a timeout of 0 still tries once. With 25 ms and pauses of 10 ms
    // the tries fall at about 0, 10, 20 and 30 ms, and the last one gives up.
    if (waited >= static_cast<long long>(timeout)) return ERROR_LOCK_VIOLATION;
    struct timespec pause = {0, kPollNanoseconds};
    nanosleep(&pause, nullptr);
  }
}
