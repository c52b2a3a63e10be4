// Whether a flag file could be made, judged from directory searches alone (DosFindFirst):
// nothing is created, opened or changed.
#include "platform/backend.h"
#include "platform/os2/os2_internal.h"

namespace hatchlet {
namespace {

constexpr ULONG kEveryEntry =
    FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

// The attributes of the first entry of that name; the search's error otherwise.
APIRET FindEntry(const ShortStr& name, ULONG& attributes) {
  backend::CName path;
  if (!backend::ToCName(name, path)) return ERROR_INVALID_NAME;
  HDIR search = HDIR_CREATE;
  FILEFINDBUF3 found{};
  ULONG count = 1;
  APIRET rc = DosFindFirst(path, &search, kEveryEntry, &found, sizeof found, &count, FIL_STANDARD);
  if (rc != NO_ERROR) return rc;
  DosFindClose(search);
  attributes = found.attrFile;
  return NO_ERROR;
}

EmptyFileVerdict JudgeDirectoryOf(const ShortStr& name) {
  ShortStr directory;
  if (!backend::DirectoryToSearch(name, directory)) return EmptyFileVerdict::kCanBeMade;
  ULONG attributes = 0;
  if (FindEntry(directory, attributes) != NO_ERROR || (attributes & FILE_DIRECTORY) == 0) {
    return EmptyFileVerdict::kNoDirectory;
  }
  return EmptyFileVerdict::kCanBeMade;
}

}  // namespace

EmptyFileVerdict JudgeEmptyFile(const ShortStr& name) {
  if (name.Empty() || backend::NamesDosDevice(name, os2::kMoreDevices)) {
    return EmptyFileVerdict::kNotAFile;
  }
  ULONG attributes = 0;
  APIRET rc = FindEntry(name, attributes);
  if (rc == NO_ERROR) {
    if ((attributes & FILE_DIRECTORY) != 0) return EmptyFileVerdict::kNotAFile;
    if ((attributes & FILE_READONLY) != 0) return EmptyFileVerdict::kFileNotWritable;
    return EmptyFileVerdict::kCanBeMade;
  }
  if (rc == ERROR_NO_MORE_FILES || rc == ERROR_FILE_NOT_FOUND) return JudgeDirectoryOf(name);
  return EmptyFileVerdict::kNoDirectory;
}

}  // namespace hatchlet
