// Raw file access and file dates.
#include <windows.h>

#include "platform/backend.h"
#include "platform/win32/win32_internal.h"

namespace hatchlet {
namespace {

// The system's error numbers 1 to 18 are the ones the program's messages know; a few others
// are folded into them.
int32_t ErrorFromSystem(DWORD e, int32_t fallback) {
  switch (e) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return backend::kErrAccessDenied;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return backend::kErrPathNotFound;
    default:
      return e >= 1 && e <= 18 ? static_cast<int32_t>(e) : fallback;
  }
}

HANDLE Win(backend::Handle h) { return reinterpret_cast<HANDLE>(h); }

bool IsDirectory(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info;
  // Devices have no such information; only a directory is refused.
  return GetFileInformationByHandle(h, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Cutting an already empty file need not touch its date; a flag file relies on it.
bool Rewrite(HANDLE h) {
  if (GetFileType(h) != FILE_TYPE_DISK) return true;  // NUL and the like have nothing to cut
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

backend::Handle backend::OpenFile(const ShortStr& name, OpenMode mode, int32_t& error) {
  win32::CName path;
  if (!win32::ToCName(name, path)) {
    error = kErrFileNotFound;
    return kNoHandle;
  }
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  if (mode == kOpenRewrite) {
    access = GENERIC_WRITE;
    // Not CREATE_ALWAYS: that refuses existing hidden and system files.
    disposition = OPEN_ALWAYS;
  }
  if (mode == kOpenAppend) access = GENERIC_READ | GENERIC_WRITE;
  HANDLE h = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = ErrorFromSystem(GetLastError(), kErrFileNotFound);
    return kNoHandle;
  }
  if (IsDirectory(h)) {
    CloseHandle(h);
    error = kErrAccessDenied;
    return kNoHandle;
  }
  if (mode == kOpenRewrite && !Rewrite(h)) {
    error = ErrorFromSystem(GetLastError(), kErrDiskWrite);
    CloseHandle(h);
    return kNoHandle;
  }
  return reinterpret_cast<Handle>(h);
}

int backend::ReadFile(Handle h, uint8_t* buffer, int count, int32_t& error) {
  DWORD n = 0;
  if (!::ReadFile(Win(h), buffer, static_cast<DWORD>(count), &n, nullptr)) {
    DWORD e = GetLastError();
    if (e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF) return 0;
    error = ErrorFromSystem(e, kErrDiskRead);
    return -1;
  }
  return static_cast<int>(n);
}

bool backend::WriteFile(Handle h, const uint8_t* bytes, int count, int32_t& error) {
  while (count > 0) {
    DWORD n = 0;
    if (!::WriteFile(Win(h), bytes, static_cast<DWORD>(count), &n, nullptr)) {
      error = ErrorFromSystem(GetLastError(), kErrDiskWrite);
      return false;
    }
    if (n == 0) {  // a full disk may report success and write nothing
      error = kErrDiskWrite;
      return false;
    }
    bytes += n;
    count -= static_cast<int>(n);
  }
  return true;
}

bool backend::CloseFile(Handle h, int32_t& error) {
  if (!CloseHandle(Win(h))) {
    error = ErrorFromSystem(GetLastError(), kErrDiskWrite);
    return false;
  }
  return true;
}

bool backend::FileLength(Handle h, int64_t& length, int32_t& error) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Win(h), &size)) {
    error = ErrorFromSystem(GetLastError(), kErrDiskRead);
    return false;
  }
  length = size.QuadPart;
  return true;
}

bool backend::ReadAt(Handle h, int64_t offset, uint8_t* buffer, int count, int32_t& error) {
  if (!Seek(Win(h), offset, FILE_BEGIN)) {
    error = ErrorFromSystem(GetLastError(), kErrDiskRead);
    return false;
  }
  while (count > 0) {
    DWORD n = 0;
    if (!::ReadFile(Win(h), buffer, static_cast<DWORD>(count), &n, nullptr) || n == 0) {
      error = n == 0 ? kErrDiskRead : ErrorFromSystem(GetLastError(), kErrDiskRead);
      return false;
    }
    buffer += n;
    count -= static_cast<int>(n);
  }
  return true;
}

bool backend::TruncateAt(Handle h, int64_t length, int32_t& error) {
  if (!Seek(Win(h), length, FILE_BEGIN) || !SetEndOfFile(Win(h))) {
    error = ErrorFromSystem(GetLastError(), kErrDiskWrite);
    return false;
  }
  return true;
}

bool backend::SeekToEnd(Handle h, int32_t& error) {
  if (!Seek(Win(h), 0, FILE_END)) {
    error = ErrorFromSystem(GetLastError(), kErrDiskWrite);
    return false;
  }
  return true;
}

// The search matches every kind of entry, directories and hidden files included.
PackedFileTime FileDate(const ShortStr& name) {
  win32::CName path;
  if (!win32::ToCName(name, path)) {
    PlatformStatus = ERROR_FILE_NOT_FOUND;
    return kMissingFile;
  }
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  if (search == INVALID_HANDLE_VALUE) {
    PlatformStatus = static_cast<int32_t>(GetLastError());
    if (PlatformStatus == 0) PlatformStatus = ERROR_FILE_NOT_FOUND;
    return kMissingFile;
  }
  PlatformStatus = FindClose(search) ? 0 : static_cast<int32_t>(GetLastError());
  FILETIME local;
  SYSTEMTIME t;
  if (!FileTimeToLocalFileTime(&found.ftLastWriteTime, &local) ||
      !FileTimeToSystemTime(&local, &t)) {
    return PackFileTime(DateParts{});
  }
  return PackFileTime(DateParts{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond});
}

}  // namespace hatchlet
