// Appending a line to a log: FILE_APPEND_DATA alone, so that the lines of runs that overlap each
// land whole at the end; never a reparse point (symlink), a FIFO, a device or a file with a
// second name.
#include <windows.h>

#include "platform/backend.h"
#include "platform/win32/win32_internal.h"

namespace hatchlet {

bool AppendLogLine(const ShortStr& name, const uint8_t* bytes, int count) {
  backend::CName path;
  if (!backend::ToCName(name, path)) return false;
  wchar_t wide[sizeof path];
  if (!win32::OemToWide(path, wide, sizeof path)) return false;
  HANDLE h =
      CreateFileW(wide, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool ok =
      GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
      info.nNumberOfLinks == 1;
  DWORD written = 0;
  if (ok) {
    ok = ::WriteFile(h, bytes, static_cast<DWORD>(count), &written, nullptr) &&
         written == static_cast<DWORD>(count);
  }
  CloseHandle(h);
  return ok;
}

}  // namespace hatchlet
