// Environment variables, full paths and where this build keeps its files.
#include <windows.h>

#include "platform/backend.h"
#include "platform/win32/win32_internal.h"

namespace hatchlet {

bool backend::IsPathSeparator(uint8_t c) { return c == '\\' || c == ':'; }

// Names compare without regard to ASCII letter case, so ComSpec also finds COMSPEC.
ShortStr EnvValue(const ShortStr& name) {
  char* block = GetEnvironmentStringsA();
  ShortStr value = backend::ValueInEnvironmentBlock(block, name, true);
  if (block != nullptr) FreeEnvironmentStringsA(block);
  return value;
}

// Letter case is kept; the empty name gives the current directory, with a trailing backslash
// only at the root of a drive, where the system gives one.
ShortStr FullPath(const ShortStr& name) {
  char full[MAX_PATH * 4];
  if (name.Empty()) {
    DWORD n = GetCurrentDirectoryA(sizeof full, full);
    return n < sizeof full ? ShortStr(full, n) : ShortStr();
  }
  win32::CName path;
  if (!win32::ToCName(name, path)) return name;
  DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return name;
  return ShortStr(full, n);
}

ShortStr ErrorCopyPath(const ShortStr& name) {
  // Without a program directory there is no drive to name; the current drive then serves.
  if (ProgramDir.Empty()) return ShortStr("\\") + name;
  return CharText(ProgramDir[1]) + ":\\" + name;
}

}  // namespace hatchlet
