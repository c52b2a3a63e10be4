// Environment variables, full paths and where this build keeps its files.
#include "platform/backend.h"
#include "platform/dosx/dosx_internal.h"

namespace hatchlet {
namespace {

constexpr int kMaxVariableName = 31;
constexpr int kRootLength = 3;  // "Z:\"

}  // namespace

bool backend::IsPathSeparator(uint8_t c) { return c == '\\' || c == ':'; }

// The name in upper case and cut to 31 characters, matched exactly: only entries whose names
// are in upper case are found.
ShortStr EnvValue(const ShortStr& name) {
  return backend::ValueInEnvironmentBlock(dosx::Environment(),
                                          SubText(UpperText(name), 1, kMaxVariableName), false);
}

// DOS's canonical name, all in upper case; the empty name gives the current directory with a
// trailing backslash, which the root has anyway.
ShortStr FullPath(const ShortStr& name) {
  dosx::CName path;
  char full[128];
  if (!dosx::ToCName(name.Empty() ? ShortStr(".") : name, path)) return UpperText(name);
  DosRegisters r;
  r.eax = dosx::Ax(0x60, 0);
  r.esi = reinterpret_cast<uintptr_t>(path);
  r.edi = reinterpret_cast<uintptr_t>(full);
  if (!dosx::Dos(r)) return UpperText(name);
  ShortStr result = UpperText(ShortStr(full));
  if (name.Empty() && result.Length() > kRootLength) result.Append('\\');
  return result;
}

ShortStr ErrorCopyPath(const ShortStr& name) {
  // Without a program directory there is no drive to name; the current drive then serves.
  if (ProgramDir.Empty()) return ShortStr("\\") + name;
  return CharText(ProgramDir[1]) + ":\\" + name;
}

}  // namespace hatchlet
