// The directories that cmd.exe searches for the program of a runstring, for a check that runs
// nothing.
#include <windows.h>

#include "platform/drives/drives.h"
#include "platform/win32/win32_internal.h"

namespace hatchlet {
namespace {

// The most that the environment holds for one variable.
constexpr DWORD kLongestValue = 32767;

}  // namespace

// PATH is read whole, since it is often longer than a ShortStr, and in the OEM code page that
// the file calls take.
const char* backend::SearchPathList() {
  static wchar_t wide[kLongestValue + 1];
  static char path_list[4 * kLongestValue + 1];
  DWORD n = GetEnvironmentVariableW(L"PATH", wide, kLongestValue + 1);
  bool whole = false;
  int length = n > 0 && n <= kLongestValue ? win32::WideToOem(wide, static_cast<int>(n), path_list,
                                                              4 * kLongestValue, whole)
                                           : 0;
  path_list[length > 0 ? length : 0] = '\0';
  return path_list;
}

}  // namespace hatchlet
