// The system's words for its error numbers, as FormatMessage gives them in the language of the
// system, in the OEM code page of the console.
#include <windows.h>

#include "platform/backend.h"
#include "platform/win32/win32_internal.h"

namespace hatchlet {

ShortStr SystemReason(const SystemError& error) {
  if (error.system == 0) return ShortStr();
  wchar_t wide[ShortStr::kCapacity + 1];
  DWORD n =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(error.system), 0, wide, ShortStr::kCapacity + 1, nullptr);
  // The message ends with a full stop and a line end, which a reason in brackets does without.
  while (n > 0 && (wide[n - 1] == L'\r' || wide[n - 1] == L'\n' || wide[n - 1] == L' ' ||
                   wide[n - 1] == L'.')) {
    --n;
  }
  char bytes[4 * (ShortStr::kCapacity + 1)];
  bool whole = false;
  int length = n > 0 ? win32::WideToOem(wide, static_cast<int>(n), bytes, sizeof bytes, whole) : 0;
  if (length <= 0) return ShortStr("error ") + IntToText(error.system);
  return ShortStr(bytes, static_cast<size_t>(length));
}

}  // namespace hatchlet
