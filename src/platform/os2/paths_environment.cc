// Environment variables and full paths.
#include <cstring>

#include "platform/drives/drives.h"
#include "platform/os2/os2_internal.h"

namespace hatchlet {

// DosScanEnv matches the name as written; this build matches it in any case, so it reads the
// environment strings that the process information block points to.
ShortStr EnvValue(const ShortStr& name) {
  TIB* tib = nullptr;
  PIB* pib = nullptr;
  if (DosGetInfoBlocks(&tib, &pib) != NO_ERROR) return ShortStr();
  return backend::ValueInEnvironmentBlock(pib->pib_pchenv, name, true);
}

// Letter case is kept; the empty name gives the current directory, with a trailing backslash
// only at the root of a drive. A name the system cannot resolve is taken as it is; one whose
// full form would pass CCHMAXPATH is not given in full at all.
bool FullPathFits(const ShortStr& name, ShortStr& full) {
  full = name;
  backend::CName path;
  if (!backend::ToCName(name.Empty() ? ShortStr(".") : name, path)) return true;
  char resolved[CCHMAXPATH];
  APIRET rc = DosQueryPathInfo(path, FIL_QUERYFULLNAME, resolved, sizeof resolved);
  if (rc == ERROR_FILENAME_EXCED_RANGE || rc == ERROR_BUFFER_OVERFLOW) return false;
  if (rc != NO_ERROR) return true;
  full = ShortStr(resolved);
  return std::strlen(resolved) <= static_cast<size_t>(ShortStr::kCapacity);
}

}  // namespace hatchlet
