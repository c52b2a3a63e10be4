// Environment variables, full paths and where this build keeps its files.
#include "platform/backend.h"
#include "platform/os2/os2_internal.h"
#include "platform/os2/standin/doscalls.h"

namespace hatchlet {

bool backend::IsPathSeparator(uint8_t c) { return c == '\\' || c == ':'; }

// DosScanEnv matches the name as written; this build matches it in any case, so it reads the
// environment strings that the process information block points to.
ShortStr EnvValue(const ShortStr& name) {
  TIB* tib = nullptr;
  PIB* pib = nullptr;
  if (DosGetInfoBlocks(&tib, &pib) != NO_ERROR) return ShortStr();
  return backend::ValueInEnvironmentBlock(pib->pib_pchenv, name, true);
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
