// Whether a flag file could be made, judged from the attributes of the entry and of its
// directory alone: nothing is created, opened or changed. Windows tells no directory's write
// permission without a try, so an existing directory counts as one that takes the file.
#include <windows.h>

#include "platform/backend.h"
#include "platform/win32/win32_internal.h"

namespace hatchlet {
namespace {

EmptyFileVerdict JudgeDirectoryOf(const ShortStr& name) {
  ShortStr directory = DirectoryPart(name);
  if (directory.Empty()) return EmptyFileVerdict::kCanBeMade;  // the current directory
  // "C:\dir\" is asked as "C:\dir"; a drive's root keeps its backslash.
  int n = directory.Length();
  if (n > 1 && directory[n] == '\\' && directory[n - 1] != ':') directory.SetLength(n - 1);
  backend::CName path;
  if (!backend::ToCName(directory, path)) return EmptyFileVerdict::kNoDirectory;
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return EmptyFileVerdict::kNoDirectory;
  }
  return EmptyFileVerdict::kCanBeMade;
}

}  // namespace

EmptyFileVerdict JudgeEmptyFile(const ShortStr& name) {
  backend::CName path;
  if (name.Empty() || !backend::ToCName(name, path) || win32::NamesDevice(path)) {
    return EmptyFileVerdict::kNotAFile;
  }
  // The entry's own attributes, a link's and not its target's, as the run's writer looks.
  DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    DWORD refused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;
    if ((attributes & refused) != 0) return EmptyFileVerdict::kNotAFile;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return EmptyFileVerdict::kFileNotWritable;
    return EmptyFileVerdict::kCanBeMade;
  }
  DWORD e = GetLastError();
  if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return JudgeDirectoryOf(name);
  if (e == ERROR_ACCESS_DENIED) return EmptyFileVerdict::kDirectoryNotWritable;
  return EmptyFileVerdict::kNotAFile;
}

}  // namespace hatchlet
