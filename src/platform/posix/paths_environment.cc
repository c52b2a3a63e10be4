// Environment variables, full paths and where this build keeps its files.
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/backend.h"

extern char** environ;

namespace hatchlet {

bool backend::IsPathSeparator(uint8_t c) { return c == '/' || c == '\\' || c == ':'; }
uint8_t backend::SystemSeparator() { return '/'; }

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

// Absolute against the current directory, "." and ".." resolved by text, symlinks kept.
bool FullPathFits(const ShortStr& name, ShortStr& full) {
  char joined[PATH_MAX + ShortStr::kCapacity + 2];
  size_t length = 0;
  if (name.Empty() || name[1] != '/') {
    if (getcwd(joined, PATH_MAX) == nullptr) {
      full = name;
      return false;
    }
    length = std::strlen(joined);
    joined[length++] = '/';
  }
  std::memcpy(joined + length, name.Bytes(), static_cast<size_t>(name.Length()));
  length += static_cast<size_t>(name.Length());

  // Rebuild component by component; `out` never outgrows the input.
  char out[sizeof joined];
  size_t out_length = 0;
  size_t i = 0;
  while (i < length) {
    while (i < length && joined[i] == '/') ++i;
    size_t start = i;
    while (i < length && joined[i] != '/') ++i;
    size_t part = i - start;
    if (part == 0 || (part == 1 && joined[start] == '.')) continue;
    if (part == 2 && joined[start] == '.' && joined[start + 1] == '.') {
      while (out_length > 0 && out[out_length - 1] != '/') --out_length;
      if (out_length > 0) --out_length;
      continue;
    }
    out[out_length++] = '/';
    std::memcpy(out + out_length, joined + start, part);
    out_length += part;
  }
  if (out_length == 0) out[out_length++] = '/';
  // A name ending in a separator names a directory; keep that visible.
  if (!name.Empty() && name[name.Length()] == '/' && out[out_length - 1] != '/') {
    out[out_length++] = '/';
  }
  full = ShortStr(out, out_length);
  return out_length <= static_cast<size_t>(ShortStr::kCapacity);
}

bool ErrorCopyPath(const ShortStr& name, ShortStr& path) {
  path = ProgramDir;
  return ProgramDirKnown && path.Append(name);
}

}  // namespace hatchlet
