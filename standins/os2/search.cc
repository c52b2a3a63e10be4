// DosFindFirst, DosFindNext, DosFindClose and DosQueryPathInfo on the host. A handle keeps its
// search's place in the directory; a plain name is one entry, found in any letter case.
#include <cstddef>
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

struct Search {
  bool open;
  bool plain;  // a name without wildcards: its one entry is all there is
  bool ended;  // nothing is left to give
  standin::DirectorySearch where;
};
Search searches[kHandles] = {};

// An entry takes its fixed part, its name and the name's NUL, and the next one starts where the
// structure's alignment allows.
constexpr ULONG kFixedPart = offsetof(FILEFINDBUF3, achName);
constexpr ULONG kAlignment = alignof(FILEFINDBUF3);

ULONG EntrySize(const standin::FoundEntry& entry) {
  ULONG size = kFixedPart + static_cast<ULONG>(std::strlen(entry.name)) + 1;
  return (size + kAlignment - 1) / kAlignment * kAlignment;
}

void Put(const standin::FoundEntry& entry, FILEFINDBUF3* found) {
  std::memset(found, 0, kFixedPart);
  os2_standin::PackDate(entry.modified, found->fdateLastWrite, found->ftimeLastWrite);
  found->fdateCreation = found->fdateLastAccess = found->fdateLastWrite;
  found->ftimeCreation = found->ftimeLastAccess = found->ftimeLastWrite;
  found->cbFile = static_cast<ULONG>(entry.size);
  found->cbFileAlloc = static_cast<ULONG>((entry.size + 4095) / 4096 * 4096);
  found->attrFile = entry.attributes;
  found->cchName = static_cast<UCHAR>(std::strlen(entry.name));
  std::memcpy(found->achName, entry.name, found->cchName + 1u);
}

// Fills the buffer with as many of the search's next entries as are asked for and fit. An entry
// that does not fit is looked for again by the next call, from where this one started on it.
APIRET Fill(Search& search, PVOID buffer, ULONG size, PULONG count) {
  ULONG wanted = *count;
  *count = 0;
  if (wanted == 0) return ERROR_INVALID_PARAMETER;
  auto* bytes = static_cast<unsigned char*>(buffer);
  ULONG used = 0;
  FILEFINDBUF3* last = nullptr;
  while (*count < wanted && !search.ended && !search.plain) {
    standin::FoundEntry entry;
    uint32_t before = search.where.position;
    if (standin::FindNext(search.where, standin::NameMatches, entry) != standin::kNoError) {
      search.ended = true;
      break;
    }
    // The last entry needs no room for the alignment of another.
    if (used + kFixedPart + std::strlen(entry.name) + 1 > size) {
      search.where.position = before;
      if (*count == 0) return ERROR_BUFFER_OVERFLOW;
      break;
    }
    auto* found = reinterpret_cast<FILEFINDBUF3*>(bytes + used);
    Put(entry, found);
    if (last != nullptr) {
      last->oNextEntryOffset =
          static_cast<ULONG>(bytes + used - reinterpret_cast<unsigned char*>(last));
    }
    last = found;
    used += EntrySize(entry);
    ++*count;
  }
  return *count == 0 ? ERROR_NO_MORE_FILES : NO_ERROR;
}

}  // namespace

APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel) {
  if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if ((flAttribute & ~(kMayHaveBits | kMustHaveBits)) != 0) return ERROR_INVALID_PARAMETER;
  if (*pcFileNames == 0) return ERROR_INVALID_PARAMETER;
  if (cbBuf < sizeof(FILEFINDBUF3)) return ERROR_BUFFER_OVERFLOW;
  // A handle of an earlier search is taken over by this one.
  int slot = 0;
  if (*phdir == HDIR_CREATE) {
    while (slot < kHandles && searches[slot].open) ++slot;
    if (slot == kHandles) return ERROR_TOO_MANY_OPEN_FILES;
  } else if (*phdir >= kFirstHandle && *phdir < kFirstHandle + kHandles &&
             searches[*phdir - kFirstHandle].open) {
    slot = static_cast<int>(*phdir - kFirstHandle);
    searches[slot].open = false;
  } else {
    return ERROR_INVALID_HANDLE;
  }
  ULONG may_have = flAttribute & kMayHaveBits;
  ULONG must_have = (flAttribute & kMustHaveBits) >> 8;
  Search& search = searches[slot];
  search.plain = !standin::HasWildcards(pszFileSpec);
  search.ended = false;
  if (search.plain) {
    standin::FoundEntry entry;
    uint32_t error = standin::FindFirst(pszFileSpec, may_have, must_have, entry);
    if (error != standin::kNoError) return os2_standin::FromHost(error);
    Put(entry, static_cast<FILEFINDBUF3*>(pfindbuf));
    *pcFileNames = 1;
  } else {
    uint32_t error = standin::BeginSearch(pszFileSpec, may_have, must_have, search.where);
    if (error != standin::kNoError) return os2_standin::FromHost(error);
    APIRET rc = Fill(search, pfindbuf, cbBuf, pcFileNames);
    if (rc != NO_ERROR) return rc;
  }
  search.open = true;
  *phdir = kFirstHandle + static_cast<HDIR>(slot);
  return NO_ERROR;
}

APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames) {
  if (hDir < kFirstHandle || hDir >= kFirstHandle + kHandles) return ERROR_INVALID_HANDLE;
  Search& search = searches[hDir - kFirstHandle];
  if (!search.open) return ERROR_INVALID_HANDLE;
  if (cbfindbuf < sizeof(FILEFINDBUF3)) return ERROR_BUFFER_OVERFLOW;
  return Fill(search, pfindbuf, cbfindbuf, pcFilenames);
}

APIRET DosFindClose(HDIR hDir) {
  if (hDir < kFirstHandle || hDir >= kFirstHandle + kHandles) return ERROR_INVALID_HANDLE;
  bool& open = searches[hDir - kFirstHandle].open;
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
