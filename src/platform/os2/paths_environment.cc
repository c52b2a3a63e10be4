// Environment variables, full paths and where this build keeps its files.
#include "platform/backend.h"
#include "platform/os2/os2_internal.h"
#include "platform/os2/standin/doscalls.h"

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

// DosScanEnv matches the name as written; this build matches it in any case, so it reads the
// environment strings that the process information block points to.
ShortStr EnvValue(const ShortStr& name) {
  if (name.Empty()) return ShortStr();
  TIB* tib = nullptr;
  PIB* pib = nullptr;
  if (DosGetInfoBlocks(&tib, &pib) != NO_ERROR) return ShortStr();
  for (const char* entry = pib->pib_pchenv; *entry != '\0';) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(entry);
    if (EntryNames(bytes, name)) return ShortStr(entry + name.Length() + 1);
    while (*entry != '\0') ++entry;
    ++entry;
  }
  return ShortStr();
}

// Letter case is kept; the empty name gives the current directory, with a trailing backslash
// only at the root of a drive.
ShortStr FullPath(const ShortStr& name) {
  os2::CName path;
  if (!os2::ToCName(name.Empty() ? ShortStr(".") : name, path)) return name;
  char full[CCHMAXPATH];
  if (DosQueryPathInfo(path, FIL_QUERYFULLNAME, full, sizeof full) != NO_ERROR) return name;
  return ShortStr(full);
}

ShortStr ErrorCopyPath(const ShortStr& name) {
  // Without a program directory there is no drive to name; the current drive then serves.
  if (ProgramDir.Empty()) return ShortStr("\\") + name;
  return CharText(ProgramDir[1]) + ":\\" + name;
}

}  // namespace hatchlet
