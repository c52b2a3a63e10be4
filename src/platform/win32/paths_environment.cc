// Environment variables, full paths and where this build keeps its files.
#include <windows.h>

#include "platform/backend.h"
#include "platform/win32/win32_internal.h"

namespace hatchlet {
namespace {

uint8_t AsciiUpper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// True when the entry starts with the name, in any ASCII letter case, and an equals sign.
bool EntryNames(const uint8_t* entry, const ShortStr& name) {
  for (int i = 1; i <= name.Length(); ++i) {
    if (AsciiUpper(entry[i - 1]) != AsciiUpper(name[i])) return false;
  }
  return entry[name.Length()] == '=';
}

}  // namespace

bool backend::IsPathSeparator(uint8_t c) { return c == '\\' || c == ':'; }

// Names compare without regard to ASCII letter case, so ComSpec also finds COMSPEC.
ShortStr EnvValue(const ShortStr& name) {
  if (name.Empty()) return ShortStr();
  char* block = GetEnvironmentStringsA();
  if (block == nullptr) return ShortStr();
  ShortStr value;
  for (const char* entry = block; *entry != '\0'; entry += lstrlenA(entry) + 1) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(entry);
    if (EntryNames(bytes, name)) {
      value = ShortStr(entry + name.Length() + 1);
      break;
    }
  }
  FreeEnvironmentStringsA(block);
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
