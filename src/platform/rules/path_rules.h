// The text rules of paths, by style: where a path splits into its directory and its name, and how
// a name becomes a full path by text alone. Pure text work, so that the rules of every build are
// tested on any host; each backend picks the style of its system (backend::BuildPathStyle).
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/text.h"

namespace hatchlet {

enum class PathStyle : uint8_t {
  // The host's: "/" stands between directories. A name is split from its directory at the last
  // "/", "\" or ":", so that a path written for another build splits the same way.
  kPosixHost,
  // The drive systems' (W32, OS2, DPMI): a drive letter and "\". A name is split at the last "\"
  // or ":", so that a "/" in a name does not count as a directory; their full-path calls take a
  // "/" between directories all the same.
  kDrive,
};

// True for the characters at which a path of the style splits into directory and name.
bool SplitsPath(PathStyle style, uint8_t c);
// The separator that the style writes between directories.
uint8_t PathSeparator(PathStyle style);

// The path up to and including its last separator; empty when it has none.
ShortStr DirectoryPartIn(PathStyle style, const ShortStr& path);
// The path after its last separator.
ShortStr NamePartIn(PathStyle style, const ShortStr& path);

// The full path of the name's `length` bytes by text alone, against the absolute
// `current_directory`: "." and ".." components are resolved (".." at the root stays there), runs
// of separators are folded, and the style's separator stands between components. False when the
// path and a NUL outgrow `size` bytes at some step, so that room for the current directory and
// the name together always does; `out` then holds no path.
//   kPosixHost: a name starting with "/" starts at the root, "/"; only "/" separates; a trailing
//   "/" is kept, so that a name of a directory still reads as one.
//   kDrive: the current directory starts with its drive ("Z:"); a name starting with a separator
//   starts at that drive's root ("Z:\"), one with another drive at that drive's root; "\" and "/"
//   separate; a trailing separator is dropped.
bool FullPathByText(PathStyle style, const char* current_directory, const char* name, size_t length,
                    char* out, size_t size, size_t& out_length);
// Whether FullPathByText reads more of the current directory than its root (its drive in
// kDrive) for that name, so that a caller asks the system for it only then.
bool NeedsCurrentDirectory(PathStyle style, const char* name, size_t length);

}  // namespace hatchlet
