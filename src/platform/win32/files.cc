// Raw file access and file dates. Only regular disk files are opened; a writer never goes
// through a link.
#include <windows.h>
// <windows.h> names its DeleteFileA so; the backend's own is meant here.
#undef DeleteFile

#include <cstring>

#include "platform/drives/drives.h"
#include "platform/win32/local_time.h"
#include "platform/win32/win32_internal.h"

namespace hatchlet {
namespace {

using win32::ErrorOf;

HANDLE Win(backend::Handle h) { return reinterpret_cast<HANDLE>(h); }

// A writer refuses every reparse point, symlinks and junctions among them.
bool IsRegularFile(DWORD attributes, bool writing) {
  DWORD refused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
  if (writing) refused |= FILE_ATTRIBUTE_REPARSE_POINT;
  return (attributes & refused) == 0;
}

// What was opened, should something else have taken the name after it was looked at.
bool IsOpenRegularFile(HANDLE h, bool writing) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
         IsRegularFile(info.dwFileAttributes, writing);
}

// Cutting an already empty file need not touch its date, so the date is set as well.
bool Rewrite(HANDLE h) {
  if (!SetEndOfFile(h)) return false;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  SetFileTime(h, nullptr, nullptr, &now);
  return true;
}

bool Seek(HANDLE h, int64_t offset, DWORD origin) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  return SetFilePointerEx(h, distance, nullptr, origin) != 0;
}

}  // namespace

backend::Handle backend::OpenFile(const ShortStr& name, OpenMode mode, SystemError& error) {
  backend::CName path;
  if (!backend::ToFileName(name, path, error)) return kNoHandle;
  if (win32::NamesDevice(path)) {
    error = errors::kAccessDenied;
    return kNoHandle;
  }
  bool writing = mode != kOpenRead;
  bool creates = mode == kOpenRewrite || mode == kOpenCreateNew;
  // Looked at before it is opened, so that a directory, a link that a writer would go through,
  // or an entry the system cannot tell as a file (wine's view of a FIFO or a device node) is
  // never opened at all. The attributes are the link's own, not its target's.
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD e = GetLastError();
    if (e != ERROR_FILE_NOT_FOUND || !creates) {
      error = ErrorOf(e, errors::kAccessDenied);
      return kNoHandle;
    }
  } else if (mode == kOpenCreateNew || !IsRegularFile(attributes, writing)) {
    error = errors::kAccessDenied;
    return kNoHandle;
  }
  DWORD access = GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  if (mode == kOpenRead) access = GENERIC_READ;
  if (mode == kOpenAppend) access = GENERIC_READ | GENERIC_WRITE;
  // Not CREATE_ALWAYS: that refuses existing hidden and system files.
  if (mode == kOpenRewrite) disposition = OPEN_ALWAYS;
  if (mode == kOpenCreateNew) disposition = CREATE_NEW;
  DWORD flags = FILE_ATTRIBUTE_NORMAL | (writing ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  HANDLE h = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                         flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = ErrorOf(GetLastError(), errors::kFileNotFound);
    return kNoHandle;
  }
  if (!IsOpenRegularFile(h, writing)) {
    CloseHandle(h);
    error = errors::kAccessDenied;
    return kNoHandle;
  }
  if (mode == kOpenRewrite && !Rewrite(h)) {
    error = ErrorOf(GetLastError(), errors::kDiskWrite);
    CloseHandle(h);
    return kNoHandle;
  }
  return reinterpret_cast<Handle>(h);
}

int backend::ReadFile(Handle h, uint8_t* buffer, int count, SystemError& error) {
  DWORD n = 0;
  if (!::ReadFile(Win(h), buffer, static_cast<DWORD>(count), &n, nullptr)) {
    DWORD e = GetLastError();
    if (e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF) return 0;
    error = ErrorOf(e, errors::kDiskRead);
    return -1;
  }
  return static_cast<int>(n);
}

bool backend::WriteFile(Handle h, const uint8_t* bytes, int count, SystemError& error) {
  return WriteAll(h, bytes, count, WriteToHandle, error);
}

bool backend::CloseFile(Handle h, SystemError& error) {
  if (!CloseHandle(Win(h))) {
    error = ErrorOf(GetLastError(), errors::kDiskWrite);
    return false;
  }
  return true;
}

bool backend::FileLength(Handle h, int64_t& length, SystemError& error) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Win(h), &size)) {
    error = ErrorOf(GetLastError(), errors::kDiskRead);
    return false;
  }
  length = size.QuadPart;
  return true;
}

bool backend::ReadAt(Handle h, int64_t offset, uint8_t* buffer, int count, SystemError& error) {
  if (!Seek(Win(h), offset, FILE_BEGIN)) {
    error = ErrorOf(GetLastError(), errors::kDiskRead);
    return false;
  }
  while (count > 0) {
    DWORD n = 0;
    if (!::ReadFile(Win(h), buffer, static_cast<DWORD>(count), &n, nullptr) || n == 0) {
      error = n == 0 ? errors::kDiskRead : ErrorOf(GetLastError(), errors::kDiskRead);
      return false;
    }
    buffer += n;
    count -= static_cast<int>(n);
  }
  return true;
}

bool backend::TruncateAt(Handle h, int64_t length, SystemError& error) {
  if (!Seek(Win(h), length, FILE_BEGIN) || !SetEndOfFile(Win(h))) {
    error = ErrorOf(GetLastError(), errors::kDiskWrite);
    return false;
  }
  return true;
}

bool backend::SeekToEnd(Handle h, SystemError& error) {
  if (!Seek(Win(h), 0, FILE_END)) {
    error = ErrorOf(GetLastError(), errors::kDiskWrite);
    return false;
  }
  return true;
}

bool backend::SetFileDate(Handle h, PackedFileTime when, SystemError& error) {
  DateParts d = UnpackFileTime(when);
  SYSTEMTIME local = {};
  local.wYear = static_cast<WORD>(d.year);
  local.wMonth = static_cast<WORD>(d.month);
  local.wDay = static_cast<WORD>(d.day);
  local.wHour = static_cast<WORD>(d.hour);
  local.wMinute = static_cast<WORD>(d.minute);
  local.wSecond = static_cast<WORD>(d.second);
  FILETIME utc;
  if (!win32::LocalToUtc(local, nullptr, utc) || !SetFileTime(Win(h), nullptr, nullptr, &utc)) {
    error = ErrorOf(GetLastError(), errors::kDiskWrite);
    return false;
  }
  return true;
}

bool backend::DeleteFile(const ShortStr& name, SystemError& error) {
  backend::CName path;
  if (!backend::ToFileName(name, path, error)) return false;
  // The system's call removes no directory.
  if (!DeleteFileA(path)) {
    error = ErrorOf(GetLastError(), errors::kAccessDenied);
    return false;
  }
  return true;
}

// A full disk may report success and write nothing.
int backend::WriteToHandle(Handle h, const uint8_t* bytes, int count, SystemError& error) {
  DWORD n = 0;
  if (!::WriteFile(Win(h), bytes, static_cast<DWORD>(count), &n, nullptr)) {
    error = ErrorOf(GetLastError(), errors::kDiskWrite);
    return 0;
  }
  return static_cast<int>(n);
}

// The system's error numbers are DOS's, extended.
SystemError win32::ErrorOf(uint32_t e, int32_t fallback) {
  auto number = static_cast<int32_t>(e);
  return SystemError(errors::KnownDosError(number, fallback), number);
}

SystemError win32::StatusOf(uint32_t e) {
  return e == 0 ? SystemError() : ErrorOf(e, errors::kFileNotFound);
}

namespace {

// Local time by the daylight-saving rule in force at that date.
PackedFileTime LocalDateOf(const FILETIME& utc) {
  SYSTEMTIME t;
  if (!win32::UtcToLocal(utc, nullptr, t)) return PackFileTime(DateParts{});
  return PackFileTime(DateParts{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond});
}

// The first entry that the name matches, with the search's status in PlatformStatus. The search
// matches every kind of entry, directories and hidden files included; a device is none, though
// wine finds one under its name.
bool FindFirstEntry(const ShortStr& name, WIN32_FIND_DATAA& found) {
  backend::CName path;
  if (!backend::ToCName(name, path) || win32::NamesDevice(path)) {
    PlatformStatus = ErrorOf(ERROR_FILE_NOT_FOUND, errors::kFileNotFound);
    return false;
  }
  HANDLE search = FindFirstFileA(path, &found);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    PlatformStatus = ErrorOf(e != 0 ? e : ERROR_FILE_NOT_FOUND, errors::kFileNotFound);
    return false;
  }
  PlatformStatus =
      FindClose(search) ? SystemError() : ErrorOf(GetLastError(), errors::kInvalidHandle);
  return true;
}

// A file of a disk: no directory, no link or junction (a reparse point), no device, no name that
// opens a device wherever it stands, and nothing the system cannot tell the attributes of by
// its name (wine lists a host FIFO or device node as a file, but has no attributes for it).
// `directory` is the mask's directory part, as the search takes it.
bool IsSeriesFile(const WIN32_FIND_DATAA& found, const char* directory, size_t directory_length) {
  constexpr DWORD kRefused =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  if ((found.dwFileAttributes & kRefused) != 0 || win32::NamesDevice(found.cFileName)) {
    return false;
  }
  backend::CName path;
  size_t name_length = strnlen(found.cFileName, sizeof found.cFileName);
  if (directory_length + name_length >= sizeof path) return false;
  std::memcpy(path, directory, directory_length);
  std::memcpy(path + directory_length, found.cFileName, name_length + 1);
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kRefused) == 0;
}

// The length of the mask's directory part with its last separator: the system's search takes
// "/" for one too.
size_t DirectoryLength(const char* mask) {
  size_t length = 0;
  for (size_t i = 0; mask[i] != '\0'; ++i) {
    if (mask[i] == '\\' || mask[i] == '/' || mask[i] == ':') length = i + 1;
  }
  return length;
}

}  // namespace

PackedFileTime FileDate(const ShortStr& name) {
  WIN32_FIND_DATAA found;
  return FindFirstEntry(name, found) ? LocalDateOf(found.ftLastWriteTime) : kMissingFile;
}

// A copy or a move into place makes a new creation date, while the last write's stays as it was.
PackedFileTime FileArrivalDate(const ShortStr& name) {
  WIN32_FIND_DATAA found;
  return FindFirstEntry(name, found) ? LocalDateOf(found.ftCreationTime) : kMissingFile;
}

void FindFileMatches(const ShortStr& mask, GrowableArray<FileMatch>& matches) {
  PlatformStatus = SystemError();
  backend::CName path;
  // A name with a NUL in it names no file; nor does one of a device, or in the device namespace,
  // where a search would list what is no file (pipes, say).
  if (!backend::ToCName(mask, path) || win32::NamesDevice(path)) return;
  size_t directory = DirectoryLength(path);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    if (!backend::SearchFoundNothing(static_cast<int32_t>(e))) {
      PlatformStatus = ErrorOf(e, errors::kFileNotFound);
    }
    return;
  }
  // The search takes '/' as a separator where the program's own paths do not: a match carries
  // the directories the search went through past the program's directory of the mask, so that
  // the two put together reach the file that was found, not one of its name beside the program.
  int own_directory = DirectoryPart(mask).Length();
  ShortStr passed = SubText(mask, own_directory + 1, static_cast<int>(directory) - own_directory);
  do {
    // A name longer than a ShortStr holds names no file that the program can reach.
    size_t length = strnlen(found.cFileName, sizeof found.cFileName);
    ShortStr name = passed;
    if (length <= ShortStr::kCapacity && name.Append(ShortStr(found.cFileName, length)) &&
        IsSeriesFile(found, path, directory)) {
      matches.Append(FileMatch{name, LocalDateOf(found.ftLastWriteTime)});
    }
  } while (FindNextFileA(search, &found));
  DWORD e = GetLastError();
  if (e != ERROR_NO_MORE_FILES) PlatformStatus = ErrorOf(e, errors::kFileNotFound);
  if (!FindClose(search) && !PlatformStatus.Failed()) {
    PlatformStatus = ErrorOf(GetLastError(), errors::kInvalidHandle);
  }
}

}  // namespace hatchlet
