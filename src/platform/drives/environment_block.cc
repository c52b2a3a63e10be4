// Looking a variable up in an environment block, the form in which Windows, OS/2 and DOS hand
// the environment over: "NAME=value" entries, each ended by NUL, the last followed by another NUL.
#include "platform/drives/drives.h"

namespace hatchlet {
namespace {

uint8_t AsciiUpper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

bool EntryNames(const uint8_t* entry, const ShortStr& name, bool any_case) {
  for (int i = 1; i <= name.Length(); ++i) {
    uint8_t c = entry[i - 1];
    if (c == 0) return false;
    if (any_case ? AsciiUpper(c) != AsciiUpper(name[i]) : c != name[i]) return false;
  }
  return entry[name.Length()] == '=';
}

}  // namespace

ShortStr backend::ValueInEnvironmentBlock(const char* block, const ShortStr& name, bool any_case) {
  if (block == nullptr || name.Empty()) return ShortStr();
  for (const char* entry = block; *entry != '\0';) {
    if (EntryNames(reinterpret_cast<const uint8_t*>(entry), name, any_case)) {
      return ShortStr(entry + name.Length() + 1);
    }
    while (*entry != '\0') ++entry;
    ++entry;
  }
  return ShortStr();
}

}  // namespace hatchlet
