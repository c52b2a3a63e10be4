// How the shell looks for a command's program along PATH.
#include "platform/linux/program_search.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace hatchlet::lnx {

const char* SearchPathIn(char* const* environment) {
  const char* path = nullptr;
  for (char* const* p = environment; p != nullptr && *p != nullptr; ++p) {
    // No break here, so a later PATH entry replaces an earlier one.
    if (std::strncmp(*p, "PATH=", 5) == 0) path = *p + 5;
  }
  return path;
}

const char* NextSearchEntry(const char* entry) {
  const char* colon = std::strchr(entry, ':');
  // A trailing colon leads to one last empty entry, not to null: "/bin:" gives "/bin:" and then
  // "".
  return colon != nullptr ? colon + 1 : nullptr;
}

bool SearchCandidate(const char* entry, const char* name, char (&out)[PATH_MAX]) {
  size_t length = std::strcspn(entry, ":");
  size_t name_length = std::strlen(name);
  // Counts the slash even for an empty entry; >= leaves room for the closing NUL.
  if (length + 1 + name_length >= sizeof out) return false;
  size_t at = 0;
  if (length > 0) {
    std::memcpy(out, entry, length);
    out[length] = '/';
    at = length + 1;
  }
  std::memcpy(out + at, name, name_length + 1);
  return true;
}

int ExecutableFileError(const char* path) {
  struct stat st {};
  if (stat(path, &st) != 0) return errno;
  // Directories can carry execute permission too, hence the test for a regular file. Whatever
  // error faccessat sets, the caller gets EACCES.
  if (!S_ISREG(st.st_mode) || faccessat(AT_FDCWD, path, X_OK, AT_EACCESS) != 0) return EACCES;
  return 0;
}

}  // namespace hatchlet::lnx
