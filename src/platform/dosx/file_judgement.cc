// What a flag file is, judged from directory searches alone (INT 21h function 4Eh): nothing is
// created, opened or changed.
#include "platform/dosx/dosx_internal.h"
#include "platform/drives/drives.h"

namespace hatchlet {
namespace {

constexpr uint8_t kReadOnly = 0x01;
constexpr uint8_t kDirectory = 0x10;

// The attributes of the first entry of that name; false when there is none.
bool FindEntry(const ShortStr& name, uint8_t& attributes, uint16_t& error) {
  DosFindData found{};
  if (!dosx::FindFirstEntry(name, found, error)) return false;
  attributes = found.attribute;
  return true;
}

EmptyFileVerdict JudgeDirectoryOf(const ShortStr& name) {
  ShortStr directory;
  if (!backend::DirectoryToSearch(name, directory)) return EmptyFileVerdict::kCanBeMade;
  uint8_t attributes = 0;
  uint16_t error = 0;
  if (!FindEntry(directory, attributes, error) || (attributes & kDirectory) == 0) {
    return EmptyFileVerdict::kNoDirectory;
  }
  return EmptyFileVerdict::kCanBeMade;
}

}  // namespace

// DOS keeps no hard links and takes no locks.
FlagFacts LookAtFlagFile(const ShortStr& name) {
  FlagFacts facts;
  if (name.Empty() || backend::NamesDosDevice(name, nullptr)) {
    facts.verdict = EmptyFileVerdict::kNotAFile;
    return facts;
  }
  facts.lock = FlagLockHolder::kNone;
  DosFindData found{};
  uint16_t error = 0;
  if (dosx::FindFirstEntry(name, found, error)) {
    facts.exists = true;
    facts.not_empty = found.size != 0;
    if ((found.attribute & kDirectory) != 0) {
      facts.verdict = EmptyFileVerdict::kNotAFile;
    } else if ((found.attribute & kReadOnly) != 0) {
      facts.verdict = EmptyFileVerdict::kFileNotWritable;
    }
    return facts;
  }
  // No more files (12h) or file not found: nothing stands there.
  bool missing = error == 0x12 || error == backend::kErrFileNotFound;
  facts.verdict = missing ? JudgeDirectoryOf(name) : EmptyFileVerdict::kNoDirectory;
  return facts;
}

}  // namespace hatchlet
