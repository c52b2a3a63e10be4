// What a flag file is, judged from directory searches alone (DosFindFirst): nothing is created,
// opened, locked or changed.
#include "platform/drives/drives.h"
#include "platform/os2/os2_internal.h"

namespace hatchlet {
namespace {

constexpr ULONG kEveryEntry =
    FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

// The attributes and size of the first entry of that name; the search's error otherwise.
APIRET FindEntry(const ShortStr& name, ULONG& attributes, ULONG& size) {
  backend::CName path;
  if (!backend::ToCName(name, path)) return ERROR_INVALID_NAME;
  HDIR search = HDIR_CREATE;
  FILEFINDBUF3 found{};
  ULONG count = 1;
  APIRET rc = DosFindFirst(path, &search, kEveryEntry, &found, sizeof found, &count, FIL_STANDARD);
  if (rc != NO_ERROR) return rc;
  DosFindClose(search);
  attributes = found.attrFile;
  size = found.cbFile;
  return NO_ERROR;
}

EmptyFileVerdict JudgeDirectoryOf(const ShortStr& name) {
  ShortStr directory;
  if (!backend::DirectoryToSearch(name, directory)) return EmptyFileVerdict::kCanBeMade;
  ULONG attributes = 0;
  ULONG size = 0;
  if (FindEntry(directory, attributes, size) != NO_ERROR || (attributes & FILE_DIRECTORY) == 0) {
    return EmptyFileVerdict::kNoDirectory;
  }
  return EmptyFileVerdict::kCanBeMade;
}

}  // namespace

// The system keeps no hard links and tells no lock without taking one.
FlagFacts LookAtFlagFile(const ShortStr& name) {
  FlagFacts facts;
  if (name.Empty() || backend::NamesDosDevice(name, os2::kMoreDevices)) {
    facts.verdict = EmptyFileVerdict::kNotAFile;
    return facts;
  }
  ULONG attributes = 0;
  ULONG size = 0;
  APIRET rc = FindEntry(name, attributes, size);
  if (rc == NO_ERROR) {
    facts.exists = true;
    facts.not_empty = size != 0;
    if ((attributes & FILE_DIRECTORY) != 0) {
      facts.verdict = EmptyFileVerdict::kNotAFile;
    } else if ((attributes & FILE_READONLY) != 0) {
      facts.verdict = EmptyFileVerdict::kFileNotWritable;
    }
    return facts;
  }
  facts.lock = FlagLockHolder::kNone;
  bool missing = rc == ERROR_NO_MORE_FILES || rc == ERROR_FILE_NOT_FOUND;
  facts.verdict = missing ? JudgeDirectoryOf(name) : EmptyFileVerdict::kNoDirectory;
  return facts;
}

}  // namespace hatchlet
