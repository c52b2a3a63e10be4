// How the shell looks for a command's program along PATH, shared by the processor's start and by
// the check that only reports it. System calls only, so the child may call it before exec.
#pragma once

#include <limits.h>

namespace hatchlet::lnx {

// The value of PATH that dash reads in an environment: the last entry's; null when none.
const char* SearchPathIn(char* const* environment);
// The next entry of a PATH value after `entry`, or null after the last.
const char* NextSearchEntry(const char* entry);
// The file that the PATH entry names for `name` (an empty entry is the current directory, the
// name alone); false when it is too long to be a path at all.
bool SearchCandidate(const char* entry, const char* name, char (&out)[PATH_MAX]);
// 0 for a regular file that this process's effective user may execute, as the shell asks; else
// why not: the error of stat, or EACCES.
int ExecutableFileError(const char* path);

}  // namespace hatchlet::lnx
