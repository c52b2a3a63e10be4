// File identity: the volume's serial number and the file index, opened without any access so
// that nothing of the file is touched.
#include <windows.h>

#include <cstring>

#include "platform/backend.h"

namespace hatchlet {
namespace {

bool IdentityOfPath(const char* path, FileIdentity& identity) {
  HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool known = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!known) return false;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return true;
}

}  // namespace

bool FileIdentityOf(const ShortStr& name, FileIdentity& identity) {
  backend::CName path;
  if (!backend::ToCName(name, path)) return false;
  identity = FileIdentity{};
  if (IdentityOfPath(path, identity)) return true;
  // Missing: its directory's identity and its own name in upper case, as the system matches it.
  char* last = std::strrchr(path, '\\');
  if (last == nullptr) last = std::strrchr(path, ':');
  ShortStr own(last != nullptr ? last + 1 : path);
  if (last == nullptr) {
    std::strcpy(path, ".");
  } else if (*last == ':' || last == path || last[-1] == ':') {
    last[1] = '\0';  // a drive's root or the current directory of a drive
  } else {
    *last = '\0';
  }
  if (!IdentityOfPath(path, identity)) return false;
  identity.name = UpperText(own);
  return true;
}

}  // namespace hatchlet
