// File identity: device and inode, as the name reaches them through any symlinks.
#include <sys/stat.h>

#include <cstring>

#include "platform/backend.h"

namespace hatchlet {

bool FileIdentityOf(const ShortStr& name, FileIdentity& identity) {
  backend::CName path;
  if (!backend::ToCName(name, path)) return false;
  struct stat st {};
  if (stat(path, &st) == 0) {
    identity = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), {}};
    return true;
  }
  // Missing: its directory's identity and its own name, so that two names of one directory meet.
  char* last = std::strrchr(path, '/');
  const char* directory = ".";
  const char* own = path;
  if (last != nullptr) {
    own = last + 1;
    if (last == path) {
      directory = "/";
    } else {
      *last = '\0';
      directory = path;
    }
  }
  if (stat(directory, &st) != 0) return false;
  identity = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                          ShortStr(own)};
  return true;
}

}  // namespace hatchlet
