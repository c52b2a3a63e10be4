// What a flag file is, judged from directory searches (INT 21h function 4Eh): DOS takes no locks.
#include "platform/dosx/dosx_internal.h"
#include "platform/drives/drives.h"

namespace hatchlet {
namespace {

constexpr uint8_t kReadOnly = 0x01;
constexpr uint8_t kDirectory = 0x10;

}  // namespace

bool backend::FindDirectoryEntry(const ShortStr& name, DirectoryEntry& entry, SystemError& error) {
  DosFindData found{};
  if (!dosx::FindFirstEntry(name, found, error)) return false;
  entry.directory = (found.attribute & kDirectory) != 0;
  entry.read_only = (found.attribute & kReadOnly) != 0;
  entry.size = found.size;
  return true;
}

FlagFacts LookAtFlagFile(const ShortStr& name) {
  FlagFacts facts = backend::JudgeFlagBySearch(name, nullptr);
  if (!name.Empty() && !backend::NamesDosDevice(name, nullptr)) facts.lock = FlagLockHolder::kNone;
  return facts;
}

}  // namespace hatchlet
