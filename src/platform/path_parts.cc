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

ShortStr FullPath(const ShortStr& name) {
  ShortStr full;
  FullPathFits(name, full);
  return full;
}

ShortStr ProgramDir;
bool ProgramDirKnown = false;

// The system's own path is split at its own separator alone: the host's program file may hold
// a "\" or ":" in its name.
ShortStr ProgramDirectory() {
  ShortStr path = Argument(0);
  int last = 0;
  for (int i = 1; i <= path.Length(); ++i) {
    if (path[i] == backend::SystemSeparator()) last = i;
  }
  return SubText(path, 1, last);
}

void CaptureProgramDirectory() {
  // A packaged program names a directory of its own instead, so that it never writes where it
  // is installed.
  static constexpr char kFixed[] = HATCHLET_PROGRAM_DIR;
  static_assert(sizeof kFixed <= ShortStr::kCapacity, "the fixed program directory is too long");
  if (kFixed[0] != '\0') {
    ProgramDirKnown = true;
    ProgramDir = ShortStr(kFixed);
    return;
  }
  ProgramDirKnown = ArgumentFits(0);
  ProgramDir = ProgramDirKnown ? ProgramDirectory() : ShortStr();
}

}  // namespace hatchlet
