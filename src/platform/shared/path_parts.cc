// The paths of this build, by the rules of its system, and the program's directory.
#include "platform/backend.h"

namespace hatchlet {

ShortStr DirectoryPart(const ShortStr& path) {
  return DirectoryPartIn(backend::BuildPathStyle(), path);
}

ShortStr NamePart(const ShortStr& path) { return NamePartIn(backend::BuildPathStyle(), path); }

ShortStr FullPath(const ShortStr& name) {
  ShortStr full;
  FullPathFits(name, full);
  return full;
}

ShortStr ProgramDir;
bool ProgramDirKnown = false;
bool ProgramDirFound = false;

// The system's own path is split at its own separator alone: the host's program file may hold
// a "\" or ":" in its name.
ShortStr ProgramDirectory() {
  ShortStr path = Argument(0);
  uint8_t separator = PathSeparator(backend::BuildPathStyle());
  int last = 0;
  for (int i = 1; i <= path.Length(); ++i) {
    if (path[i] == separator) last = i;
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
    ProgramDirFound = true;
    ProgramDir = ShortStr(kFixed);
    return;
  }
  ProgramDirKnown = ArgumentFits(0);
  ProgramDirFound = ProgramDirKnown || !Argument(0).Empty();
  ProgramDir = ProgramDirKnown ? ProgramDirectory() : ShortStr();
}

}  // namespace hatchlet
