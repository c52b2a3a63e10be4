// Whether a flag file could be made, judged from directory searches alone (INT 21h function
// 4Eh): nothing is created, opened or changed.
#include "platform/backend.h"
#include "platform/dosx/dosx_internal.h"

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

EmptyFileVerdict JudgeEmptyFile(const ShortStr& name) {
  if (name.Empty() || backend::NamesDosDevice(name, nullptr)) return EmptyFileVerdict::kNotAFile;
  uint8_t attributes = 0;
  uint16_t error = 0;
  if (FindEntry(name, attributes, error)) {
    if ((attributes & kDirectory) != 0) return EmptyFileVerdict::kNotAFile;
    if ((attributes & kReadOnly) != 0) return EmptyFileVerdict::kFileNotWritable;
    return EmptyFileVerdict::kCanBeMade;
  }
  // No more files (12h) or file not found: nothing stands there.
  if (error == 0x12 || error == backend::kErrFileNotFound) return JudgeDirectoryOf(name);
  return EmptyFileVerdict::kNoDirectory;
}

}  // namespace hatchlet
