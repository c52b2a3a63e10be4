// What a flag file is on the systems that tell it by directory searches alone (OS/2, DOS):
// nothing is created, opened, locked or changed. Neither system keeps hard links.
#include "platform/drives/drives.h"

namespace hatchlet {
namespace {

EmptyFileVerdict JudgeDirectoryOf(const ShortStr& name, SystemError& why) {
  ShortStr directory;
  if (!backend::DirectoryToSearch(name, directory)) return EmptyFileVerdict::kCanBeMade;
  backend::DirectoryEntry entry;
  if (!backend::FindDirectoryEntry(directory, entry, why) || !entry.directory) {
    return EmptyFileVerdict::kNoDirectory;
  }
  return EmptyFileVerdict::kCanBeMade;
}

}  // namespace

FlagFacts backend::JudgeFlagBySearch(const ShortStr& name, const char* const* more_devices) {
  FlagFacts facts;
  if (name.Empty() || NamesDosDevice(name, more_devices)) {
    facts.verdict = EmptyFileVerdict::kNotAFile;
    return facts;
  }
  DirectoryEntry entry;
  SystemError error;
  if (FindDirectoryEntry(name, entry, error)) {
    facts.exists = true;
    facts.not_empty = entry.size != 0;
    if (entry.directory) {
      facts.verdict = EmptyFileVerdict::kNotAFile;
    } else if (entry.read_only) {
      facts.verdict = EmptyFileVerdict::kFileNotWritable;
    }
    return facts;
  }
  facts.lock = FlagLockHolder::kNone;
  // No more files, or file not found: nothing stands there.
  if (error.system == errors::kNoMoreFiles || error.system == errors::kFileNotFound) {
    facts.verdict = JudgeDirectoryOf(name, facts.why);
  } else {
    facts.verdict = EmptyFileVerdict::kNoDirectory;
    facts.why = error;
  }
  return facts;
}

}  // namespace hatchlet
