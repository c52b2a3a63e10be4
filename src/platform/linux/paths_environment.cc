// Environment variables, full paths and where this build keeps its files.
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/backend.h"
#include "platform/rules/path_rules.h"

extern char** environ;

namespace hatchlet {

ShortStr EnvValue(const ShortStr& name) {
  if (name.Empty() || environ == nullptr) return ShortStr();
  size_t n = static_cast<size_t>(name.Length());
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, reinterpret_cast<const char*>(name.Bytes()), n) == 0 &&
        (*entry)[n] == '=') {
      return ShortStr(*entry + n + 1);
    }
  }
  return ShortStr();
}

// Absolute against the current directory, "." and ".." resolved by text, symlinks kept; the
// current directory is asked for only where the name is relative.
bool FullPathFits(const ShortStr& name, ShortStr& full) {
  const char* text = reinterpret_cast<const char*>(name.Bytes());
  auto length = static_cast<size_t>(name.Length());
  char current[PATH_MAX];
  current[0] = '/';
  current[1] = '\0';
  if (NeedsCurrentDirectory(PathStyle::kPosixHost, text, length) &&
      getcwd(current, sizeof current) == nullptr) {
    full = name;
    return false;
  }
  // Room for all of both, so only a full path that the program cannot hold does not fit.
  char out[PATH_MAX + ShortStr::kCapacity + 2];
  size_t out_length = 0;
  if (!FullPathByText(PathStyle::kPosixHost, current, text, length, out, sizeof out, out_length)) {
    full = name;
    return false;
  }
  full = ShortStr(out, out_length);
  return out_length <= static_cast<size_t>(ShortStr::kCapacity);
}

bool ErrorCopyPath(const ShortStr& name, ShortStr& path) {
  path = ProgramDir;
  return ProgramDirKnown && path.Append(name);
}

}  // namespace hatchlet
