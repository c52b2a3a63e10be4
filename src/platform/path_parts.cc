// Splitting a path at its last directory separator.
#include "platform/backend.h"

namespace hatchlet {
namespace {

int LastSeparator(const ShortStr& path) {
  int last = 0;
  for (int i = 1; i <= path.Length(); ++i) {
    if (backend::IsPathSeparator(path[i])) last = i;
  }
  return last;
}

}  // namespace

ShortStr DirectoryPart(const ShortStr& path) { return SubText(path, 1, LastSeparator(path)); }

ShortStr NamePart(const ShortStr& path) {
  return SubText(path, LastSeparator(path) + 1, ShortStr::kCapacity);
}

ShortStr ProgramDir;

ShortStr ProgramDirectory() { return DirectoryPart(Argument(0)); }

void CaptureProgramDirectory() { ProgramDir = ProgramDirectory(); }

}  // namespace hatchlet
