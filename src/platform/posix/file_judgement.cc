// Whether a flag file could be made, judged from the entry and its directory alone: nothing is
// created, opened or changed.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/platform.h"

namespace hatchlet {
namespace {

// As the run's writer sees it: for this process's effective user.
bool MayWrite(const char* path, int mode) {
  return faccessat(AT_FDCWD, path, mode, AT_EACCESS) == 0;
}

EmptyFileVerdict JudgeDirectoryOf(const char* path) {
  // The system's own separator decides where the new entry would go.
  char directory[ShortStr::kCapacity + 2];
  const char* last = std::strrchr(path, '/');
  if (last == nullptr) {
    std::strcpy(directory, ".");
  } else {
    size_t length = last == path ? 1 : static_cast<size_t>(last - path);
    std::memcpy(directory, path, length);
    directory[length] = '\0';
  }
  struct stat st {};
  if (stat(directory, &st) != 0) {
    return errno == EACCES ? EmptyFileVerdict::kDirectoryNotWritable
                           : EmptyFileVerdict::kNoDirectory;
  }
  if (!S_ISDIR(st.st_mode)) return EmptyFileVerdict::kNoDirectory;
  return MayWrite(directory, W_OK | X_OK) ? EmptyFileVerdict::kCanBeMade
                                          : EmptyFileVerdict::kDirectoryNotWritable;
}

}  // namespace

EmptyFileVerdict JudgeEmptyFile(const ShortStr& name) {
  char path[ShortStr::kCapacity + 1];
  if (name.Empty() || std::memchr(name.Bytes(), 0, static_cast<size_t>(name.Length())) != nullptr) {
    return EmptyFileVerdict::kNotAFile;  // the run's writer matches no such name
  }
  std::memcpy(path, name.Bytes(), static_cast<size_t>(name.Length()));
  path[name.Length()] = '\0';
  // The name itself, a symlink included: the run never writes through one.
  struct stat st {};
  if (lstat(path, &st) == 0) {
    if (!S_ISREG(st.st_mode)) return EmptyFileVerdict::kNotAFile;
    return MayWrite(path, W_OK) ? EmptyFileVerdict::kCanBeMade : EmptyFileVerdict::kFileNotWritable;
  }
  if (errno == ENOENT) return JudgeDirectoryOf(path);
  if (errno == EACCES) return EmptyFileVerdict::kDirectoryNotWritable;
  return EmptyFileVerdict::kNoDirectory;
}

}  // namespace hatchlet
