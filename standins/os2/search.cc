// DosFindFirst, DosFindClose and DosQueryPathInfo on the host. A search yields its first entry;
// its handle only has to be closed.
#include <cstring>

#include "standins/host/error_numbers.h"
#include "standins/host/host_files.h"
#include "standins/host/host_paths.h"
#include "standins/os2/os2_standin.h"

namespace {

// Finds one directory entry and hands it out as an OS/2 find record, and resolves a path to its
// full name. DosFindFirst and DosFindClose share the table handle_open, in which slot n stands for
// handle n + 2, so valid handles run from 2 to 33. A slot is marked in use after the search has
// succeeded and freed by closing it or by searching again with its handle. DosQueryPathInfo uses
// none of this state.
constexpr ULONG kMayHaveBits =
    FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;
// The same five attributes one byte higher: an entry must have these, while the lower byte names
// those it may have. DosFindFirst shifts them back down before the host sees them.
constexpr ULONG kMustHaveBits = kMayHaveBits << 8;
constexpr HDIR kFirstHandle = 2;  // 1 is HDIR_SYSTEM
constexpr int kHandles = 32;

bool handle_open[kHandles] = {};

}  // namespace

APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel) {
  if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if ((flAttribute & ~(kMayHaveBits | kMustHaveBits)) != 0) return ERROR_INVALID_PARAMETER;
  if (cbBuf < sizeof(FILEFINDBUF3)) return ERROR_BUFFER_OVERFLOW;
  // A handle of an earlier search is taken over by this one.
  int slot = 0;
  if (*phdir == HDIR_CREATE) {
    while (slot < kHandles && handle_open[slot]) ++slot;
    // All 32 slots are taken; slot would now index past the end of the table.
    if (slot == kHandles) return ERROR_TOO_MANY_OPEN_FILES;
  } else if (*phdir >= kFirstHandle && *phdir < kFirstHandle + kHandles &&
             handle_open[*phdir - kFirstHandle]) {
    slot = static_cast<int>(*phdir - kFirstHandle);
    // Freed before the search, so that a search that fails leaves the handle closed.
    handle_open[slot] = false;
  } else {
    return ERROR_INVALID_HANDLE;
  }
  standin::FoundEntry entry;
  uint32_t error = standin::FindFirst(pszFileSpec, flAttribute & kMayHaveBits,
                                      (flAttribute & kMustHaveBits) >> 8, entry);
  if (error != standin::kNoError) return os2_standin::FromHost(error);
  auto* found = static_cast<FILEFINDBUF3*>(pfindbuf);
  std::memset(found, 0, sizeof *found);
  os2_standin::PackDate(entry.modified, found->fdateLastWrite, found->ftimeLastWrite);
  // Creation and last access are both given the date of the last write.
  found->fdateCreation = found->fdateLastAccess = found->fdateLastWrite;
  found->ftimeCreation = found->ftimeLastAccess = found->ftimeLastWrite;
  found->cbFile = static_cast<ULONG>(entry.size);
  found->cbFileAlloc = static_cast<ULONG>((entry.size + 4095) / 4096 * 4096);
  found->attrFile = entry.attributes;
  found->cchName = static_cast<UCHAR>(std::strlen(entry.name));
  // One byte more than the length, to take the zero byte along.
  std::memcpy(found->achName, entry.name, found->cchName + 1u);
  handle_open[slot] = true;
  *phdir = kFirstHandle + static_cast<HDIR>(slot);
  *pcFileNames = 1;
  return NO_ERROR;
}

APIRET DosFindClose(HDIR hDir) {
  if (hDir < kFirstHandle || hDir >= kFirstHandle + kHandles) return ERROR_INVALID_HANDLE;
  bool& open = handle_open[hDir - kFirstHandle];
  if (!open) return ERROR_INVALID_HANDLE;
  open = false;
  return NO_ERROR;
}

APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf) {
  if (ulInfoLevel != FIL_QUERYFULLNAME) return ERROR_INVALID_LEVEL;
  if (pszPathName[0] == '\0') return ERROR_INVALID_NAME;
  char full[standin::kMaxName];
  uint32_t error = standin::CanonicalName(pszPathName, full, sizeof full);
  if (error != standin::kNoError) return os2_standin::FromHost(error);
  size_t length = std::strlen(full);
  // The system's limit is tested before the caller's buffer. Both counts include the zero byte, so
  // a length equal to either is already too long.
  if (length >= CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;
  if (length >= cbInfoBuf) return ERROR_BUFFER_OVERFLOW;
  std::memcpy(pInfoBuf, full, length + 1);
  return NO_ERROR;
}
