// Paths by the rules of the build's system, and the program's own directory.
//
// Shared: DirectoryPart, NamePart and FullPath (path_parts.cc, by the backend's path style), the
// program's directory (path_parts.cc). Backend: FullPathFits; ErrorCopyPath
// (drives/drive_systems.cc for W32, OS2 and DPMI).
#pragma once

#include "text/text.h"

namespace hatchlet {

// The path up to and including its last separator; empty when it has none.
ShortStr DirectoryPart(const ShortStr& path);
// The path after its last separator.
ShortStr NamePart(const ShortStr& path);
// The absolute form of a name, taken against the current directory, cut to 255 bytes.
ShortStr FullPath(const ShortStr& name);
// The same; false when the full form is longer than 255 bytes (`full` then holds it cut).
bool FullPathFits(const ShortStr& name, ShortStr& full);
// Where the error-copy file of the given name lives in this build; false when it has no place
// that can be named whole.
bool ErrorCopyPath(const ShortStr& name, ShortStr& path);

// The directory part of Argument(0), split at the system's own separator alone.
ShortStr ProgramDirectory();
void CaptureProgramDirectory();
// The program's own directory with its trailing separator, or the directory the build names in
// its place (HATCHLET_PROGRAM_DIR, as a package does); empty when it is not known whole.
extern ShortStr ProgramDir;
// False when the program's own path did not fit in 255 bytes, or the system could not tell it:
// ProgramDir is then empty and nothing is ever placed in it.
extern bool ProgramDirKnown;
// False when the system could not tell where the program is (the host without /proc). Nothing
// that would go to its directory is placed elsewhere instead: the current directory or argv[0]
// changes from one run to the next, and a flag put by a guess would be missed by the next run.
extern bool ProgramDirFound;

}  // namespace hatchlet
