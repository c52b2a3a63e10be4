// What a flag file is, judged from directory searches (DosFindFirst): the system tells no lock
// without taking one.
#include "platform/drives/drives.h"
#include "platform/os2/os2_internal.h"

namespace hatchlet {
namespace {

constexpr ULONG kEveryEntry =
    FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

}  // namespace

bool backend::FindDirectoryEntry(const ShortStr& name, DirectoryEntry& entry, SystemError& error) {
  CName path;
  if (!ToCName(name, path)) {
    error = os2::ErrorOf(ERROR_INVALID_NAME, errors::kPathNotFound);
    return false;
  }
  HDIR search = HDIR_CREATE;
  FILEFINDBUF3 found{};
  ULONG count = 1;
  APIRET rc = DosFindFirst(path, &search, kEveryEntry, &found, sizeof found, &count, FIL_STANDARD);
  if (rc != NO_ERROR) {
    error = os2::ErrorOf(rc, errors::kFileNotFound);
    return false;
  }
  DosFindClose(search);
  entry.directory = (found.attrFile & FILE_DIRECTORY) != 0;
  entry.read_only = (found.attrFile & FILE_READONLY) != 0;
  entry.size = found.cbFile;
  return true;
}

FlagFacts LookAtFlagFile(const ShortStr& name) {
  return backend::JudgeFlagBySearch(name, os2::kMoreDevices);
}

}  // namespace hatchlet
