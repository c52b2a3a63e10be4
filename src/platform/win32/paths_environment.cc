// Environment variables, full paths and the paths that name devices.
#include <windows.h>

#include "platform/drives/drives.h"
#include "platform/win32/win32_internal.h"

namespace hatchlet {
namespace {

// The longest path the system's calls hand out, in characters.
constexpr DWORD kLongestPath = 32768;

bool IsSlash(wchar_t c) { return c == L'\\' || c == L'/'; }

wchar_t AsciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

bool IsWord(const wchar_t* text, int length, const char* word) {
  for (int i = 0; i < length; ++i) {
    if (word[i] == '\0' || AsciiUpper(text[i]) != static_cast<wchar_t>(word[i])) return false;
  }
  return word[length] == '\0';
}

// The system counts the superscript digits among the digits of COM and LPT.
bool IsDeviceNumber(wchar_t c) {
  return (c >= L'1' && c <= L'9') || c == 0x00B9 || c == 0x00B2 || c == 0x00B3;
}

bool ReservedLastPart(const wchar_t* path) {
  const wchar_t* start = path;
  if (path[0] != 0 && path[1] == L':') start = path + 2;
  for (const wchar_t* p = start; *p != 0; ++p) {
    if (IsSlash(*p)) start = p + 1;
  }
  // The system reads the part before any extension or colon, without trailing blanks.
  int n = 0;
  while (start[n] != 0 && start[n] != L'.' && start[n] != L':') ++n;
  while (n > 0 && start[n - 1] == L' ') --n;
  if (n == 4)
    return (IsWord(start, 3, "COM") || IsWord(start, 3, "LPT")) && IsDeviceNumber(start[3]);
  return IsWord(start, n, "CON") || IsWord(start, n, "PRN") || IsWord(start, n, "AUX") ||
         IsWord(start, n, "NUL") || IsWord(start, n, "CONIN$") || IsWord(start, n, "CONOUT$");
}

bool InDeviceNamespace(const wchar_t* p) {
  if (p[0] == L'\\' && p[1] == L'?' && p[2] == L'?' && p[3] == L'\\') return true;
  if (!IsSlash(p[0]) || !IsSlash(p[1])) return false;
  if ((p[2] == L'.' || p[2] == L'?') && IsSlash(p[3])) return true;
  // \\server\share: the shares PIPE and MAILSLOT hold the machine's pipes and mailslots.
  const wchar_t* share = p + 2;
  while (*share != 0 && !IsSlash(*share)) ++share;
  if (*share == 0) return false;
  ++share;
  int n = 0;
  while (share[n] != 0 && !IsSlash(share[n])) ++n;
  return IsWord(share, n, "PIPE") || IsWord(share, n, "MAILSLOT");
}

}  // namespace

// Names compare without regard to ASCII letter case, so ComSpec also finds COMSPEC.
ShortStr EnvValue(const ShortStr& name) {
  wchar_t* wide = GetEnvironmentStringsW();
  if (wide == nullptr) return ShortStr();
  // Entries up to the empty one that closes the block, its NUL included.
  const wchar_t* end = wide;
  while (*end != 0) {
    while (*end != 0) ++end;
    ++end;
  }
  int count = static_cast<int>(end - wide) + 1;
  bool whole = false;
  int size = win32::WideToOem(wide, count, nullptr, 0, whole);
  auto* block = size > 0 ? static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size)) : nullptr;
  ShortStr value;
  if (block != nullptr && win32::WideToOem(wide, count, block, size, whole) == size) {
    value = backend::ValueInEnvironmentBlock(block, name, true);
  }
  if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
  FreeEnvironmentStringsW(wide);
  return value;
}

// Letter case is kept; the empty name gives the current directory, with a trailing backslash
// only at the root of a drive, where the system gives one. A full path with a character that the
// OEM code page lacks does not fit: spelt with the default character it names some other file.
bool FullPathFits(const ShortStr& name, ShortStr& full) {
  static wchar_t wide_full[kLongestPath];
  DWORD n = 0;
  if (name.Empty()) {
    n = GetCurrentDirectoryW(kLongestPath, wide_full);
  } else {
    backend::CName path;
    wchar_t wide_name[ShortStr::kCapacity + 1];
    if (!backend::ToCName(name, path) ||
        !win32::OemToWide(path, wide_name, ShortStr::kCapacity + 1)) {
      full = name;
      return false;
    }
    n = GetFullPathNameW(wide_name, kLongestPath, wide_full, nullptr);
  }
  if (n == 0 || n >= kLongestPath) {
    full = name;
    return false;
  }
  // Every character takes at least one byte, so what lies past 256 of them is cut anyway.
  int count = n > ShortStr::kCapacity + 1 ? ShortStr::kCapacity + 1 : static_cast<int>(n);
  char bytes[4 * (ShortStr::kCapacity + 1)];
  bool whole = false;
  int length = win32::WideToOem(wide_full, count, bytes, sizeof bytes, whole);
  full = ShortStr(bytes, static_cast<size_t>(length > 0 ? length : 0));
  return whole && n <= ShortStr::kCapacity && length <= ShortStr::kCapacity;
}

bool win32::NamesDevice(const char* path) {
  wchar_t wide[ShortStr::kCapacity + 1];
  if (!OemToWide(path, wide, ShortStr::kCapacity + 1)) return true;
  return InDeviceNamespace(wide) || ReservedLastPart(wide);
}

}  // namespace hatchlet
