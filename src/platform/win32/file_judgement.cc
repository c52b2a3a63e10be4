// What a flag file is, judged from the attributes of the entry and of its directory, and its
// count of names from a handle that only reads attributes; then an existing file is opened for
// writing as the run opens it, with every share mode, and closed at once, since only that open
// meets a program that holds it and shares no writing. Nothing is created, written, locked or
// changed. Windows tells no directory's write permission without a try, so an existing directory
// counts as one that takes the file, and no lock without taking one.
#include <windows.h>

#include "platform/backend.h"
#include "platform/win32/win32_internal.h"

namespace hatchlet {
namespace {

SystemError Failure(DWORD e) { return win32::ErrorOf(e, errors::kAccessDenied); }

bool SplitsForTheSystem(uint8_t c) { return c == '\\' || c == '/' || c == ':'; }

EmptyFileVerdict JudgeDirectoryOf(const ShortStr& name, SystemError& why) {
  // The directory that the system opens the file in: "/" separates there, though not in the
  // build's names, so a bare "flags/x.flg" completed beside the program is flags\x.flg there.
  int cut = 0;
  for (int i = 1; i <= name.Length(); ++i) {
    if (SplitsForTheSystem(name[i])) cut = i;
  }
  if (cut == 0) return EmptyFileVerdict::kCanBeMade;  // the current directory
  ShortStr directory = SubText(name, 1, cut);
  // "C:\dir\" is asked as "C:\dir"; a drive's root keeps its backslash.
  int n = directory.Length();
  if (n > 1 && directory[n] != ':' && directory[n - 1] != ':') directory.SetLength(n - 1);
  backend::CName path;
  if (!backend::ToCName(directory, path)) return EmptyFileVerdict::kNoDirectory;
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    why = Failure(GetLastError());
    return EmptyFileVerdict::kNoDirectory;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return EmptyFileVerdict::kNoDirectory;
  return EmptyFileVerdict::kCanBeMade;
}

}  // namespace

FlagFacts LookAtFlagFile(const ShortStr& name) {
  FlagFacts facts;
  backend::CName path;
  if (name.Empty() || !backend::ToCName(name, path) || win32::NamesDevice(path)) {
    facts.verdict = EmptyFileVerdict::kNotAFile;
    return facts;
  }
  // The entry's own attributes, a link's and not its target's, as the run's writer looks.
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
    DWORD e = GetLastError();
    facts.lock = FlagLockHolder::kNone;
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) {
      facts.verdict = JudgeDirectoryOf(name, facts.why);
    } else {
      facts.why = Failure(e);
      facts.verdict = e == ERROR_ACCESS_DENIED ? EmptyFileVerdict::kDirectoryNotWritable
                                               : EmptyFileVerdict::kNotAFile;
    }
    return facts;
  }
  facts.exists = true;
  DWORD refused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;
  if ((data.dwFileAttributes & refused) != 0) {
    facts.verdict = EmptyFileVerdict::kNotAFile;
    return facts;
  }
  facts.not_empty = data.nFileSizeHigh != 0 || data.nFileSizeLow != 0;
  constexpr DWORD kEveryShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // Its names are counted on a handle that may do nothing but read its attributes.
  HANDLE h = CreateFileA(path, FILE_READ_ATTRIBUTES, kEveryShare, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  BY_HANDLE_FILE_INFORMATION info;
  if (h != INVALID_HANDLE_VALUE) {
    if (GetFileType(h) != FILE_TYPE_DISK) {
      facts.verdict = EmptyFileVerdict::kNotAFile;
    } else if (GetFileInformationByHandle(h, &info) && info.nNumberOfLinks > 1) {
      facts.verdict = EmptyFileVerdict::kSecondLink;
    }
    CloseHandle(h);
    if (facts.verdict != EmptyFileVerdict::kCanBeMade) return facts;
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    facts.verdict = EmptyFileVerdict::kFileNotWritable;
    return facts;
  }
  HANDLE w = CreateFileA(path, GENERIC_WRITE, kEveryShare, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (w != INVALID_HANDLE_VALUE) {
    CloseHandle(w);
  } else if (DWORD e = GetLastError(); win32::HeldWithoutWriteSharing(e)) {
    facts.in_use = true;
  } else {
    facts.verdict = EmptyFileVerdict::kFileNotWritable;
    facts.why = Failure(e);
    return facts;
  }
  facts.lock = FlagLockHolder::kCannotTell;
  return facts;
}

}  // namespace hatchlet
