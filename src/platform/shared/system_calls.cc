// What the backends share at the edge of the system's calls: names as the system takes them,
// reads that take all they ask for, writes that give all they have, and the status of the last
// file search or program start.
#include "platform/backend.h"

namespace hatchlet {

SystemError PlatformStatus;

bool backend::ToCName(const ShortStr& text, CName& out) {
  for (int i = 1; i <= text.Length(); ++i) {
    if (text[i] == 0) return false;
    out[i - 1] = static_cast<char>(text[i]);
  }
  out[text.Length()] = '\0';
  return true;
}

bool backend::ToFileName(const ShortStr& name, CName& path, SystemError& error) {
  if (ToCName(name, path)) return true;
  error = errors::kFileNotFound;
  return false;
}

bool backend::WriteAll(Handle h, const uint8_t* bytes, int count, PartialWrite write_some,
                       SystemError& error) {
  while (count > 0) {
    SystemError refusal;
    int n = write_some(h, bytes, count, refusal);
    if (n <= 0) {
      error = refusal.Failed() ? refusal : SystemError(errors::kDiskWrite);
      return false;
    }
    bytes += n;
    count -= n;
  }
  return true;
}

bool backend::ReadWhole(Handle h, uint8_t* buffer, int count, SystemError& error) {
  while (count > 0) {
    int n = ReadFile(h, buffer, count, error);
    if (n <= 0) {
      if (n == 0) error = errors::kDiskRead;
      return false;
    }
    buffer += n;
    count -= n;
  }
  return true;
}

}  // namespace hatchlet
