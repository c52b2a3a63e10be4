// Names that DOS and OS/2 give to their devices. They name the device in every directory ("\DEV\"
// too) and with any extension, so such a name is refused before it is opened: opening a port or
// a printer acts on it.
#include "platform/drives/drives.h"

namespace hatchlet {
namespace {

const char* const kDevices[] = {"CON", "NUL", "PRN", "AUX", "CLOCK$"};
const char* const kNumbered[] = {"COM", "LPT"};

bool IsNumberedDevice(const ShortStr& base) {
  if (base.Length() != 4 || base[4] < '1' || base[4] > '9') return false;
  for (const char* stem : kNumbered) {
    if (SubText(base, 1, 3) == ShortStr(stem)) return true;
  }
  return false;
}

}  // namespace

bool backend::NamesDosDevice(const ShortStr& name, const char* const* more_devices) {
  int end = name.Length();
  if (end > 0 && name[end] == ':') --end;  // "NUL:"
  // Both systems take "/" between directories as well.
  int start = end;
  while (start > 0 && name[start] != '\\' && name[start] != '/' && name[start] != ':') --start;
  ShortStr base = UpperText(SubText(name, start + 1, end - start));
  int dot = FindText(".", base);
  if (dot > 0) base = SubText(base, 1, dot - 1);
  if (IsNumberedDevice(base)) return true;
  for (const char* device : kDevices) {
    if (base == ShortStr(device)) return true;
  }
  for (const char* const* device = more_devices; device != nullptr && *device != nullptr;
       ++device) {
    if (base == ShortStr(*device)) return true;
  }
  return false;
}

}  // namespace hatchlet
