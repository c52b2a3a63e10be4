// The text rules of paths of each style: where they split.
#include "platform/rules/path_rules.h"

namespace hatchlet {
namespace {

// Positions count from 1, so 0 means no separator: the directory part is then empty and the name
// part starts at 1. For "C:dir\f" the result is 6, which splits it into "C:dir\" and "f".
int LastSeparator(PathStyle style, const ShortStr& path) {
  int last = 0;
  for (int i = 1; i <= path.Length(); ++i) {
    if (SplitsPath(style, path[i])) last = i;
  }
  return last;
}

}  // namespace

bool SplitsPath(PathStyle style, uint8_t c) {
  return c == '\\' || c == ':' || (style == PathStyle::kPosixHost && c == '/');
}

uint8_t PathSeparator(PathStyle style) { return style == PathStyle::kPosixHost ? '/' : '\\'; }

ShortStr DirectoryPartIn(PathStyle style, const ShortStr& path) {
  return SubText(path, 1, LastSeparator(style, path));
}

ShortStr NamePartIn(PathStyle style, const ShortStr& path) {
  return SubText(path, LastSeparator(style, path) + 1, ShortStr::kCapacity);
}

}  // namespace hatchlet
