// Environment variables and full paths.
#include <cstring>

#include "platform/dosx/dosx_internal.h"
#include "platform/drives/drives.h"

namespace hatchlet {
namespace {

constexpr int kMaxVariableName = 31;
constexpr size_t kRootLength = 3;  // "Z:\"
constexpr size_t kLongNameBuffer = 261;
constexpr uintptr_t kLongNamesUnsupported = 0x7100;
constexpr uintptr_t kKeepSubstitutedDrives = 0x8000;

// Function AX=7160h CL=0; `supported` tells whether DOS has it at all.
bool LongTruename(const char* name, char* resolved, bool& supported) {
  DosRegisters r;
  r.eax = 0x7160;
  r.ecx = kKeepSubstitutedDrives;
  r.esi = reinterpret_cast<uintptr_t>(name);
  r.edi = reinterpret_cast<uintptr_t>(resolved);
  r.carry = true;  // a DOS without the function leaves it set
  bool ok = dosx::Dos(r);
  supported = ok || dosx::Word16(r.eax) != kLongNamesUnsupported;
  return ok;
}

// Function 60h, into a buffer of 128 bytes at least.
bool ShortTruename(const char* name, char* resolved) {
  DosRegisters r;
  r.eax = dosx::Ax(0x60, 0);
  r.esi = reinterpret_cast<uintptr_t>(name);
  r.edi = reinterpret_cast<uintptr_t>(resolved);
  return dosx::Dos(r);
}

}  // namespace

// The name in upper case and cut to 31 characters, matched exactly: only entries whose names
// are in upper case are found.
ShortStr EnvValue(const ShortStr& name) {
  return backend::ValueInEnvironmentBlock(dosx::Environment(),
                                          SubText(UpperText(name), 1, kMaxVariableName), false);
}

// DOS's canonical name, all in upper case; the empty name gives the current directory with a
// trailing backslash, which the root has anyway. Where DOS knows no long names it names nothing
// past 127 bytes, and a name it cannot resolve is taken as it is. Where it knows them, a name it
// cannot resolve is longer than it names (or on a drive it cannot reach) and is never used.
bool FullPathFits(const ShortStr& name, ShortStr& full) {
  full = UpperText(name);
  backend::CName path;
  if (!backend::ToCName(name.Empty() ? ShortStr(".") : name, path)) return true;
  char resolved[kLongNameBuffer];
  bool long_names = false;
  if (!LongTruename(path, resolved, long_names)) {
    if (long_names) return false;
    if (!ShortTruename(path, resolved)) return true;
  }
  size_t length = std::strlen(resolved);
  full = UpperText(ShortStr(resolved));
  if (name.Empty() && length > kRootLength) {
    full.Append('\\');
    ++length;
  }
  return length <= static_cast<size_t>(ShortStr::kCapacity);
}

}  // namespace hatchlet
