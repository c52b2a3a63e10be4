#include "platform/win32/command_line.h"

namespace hatchlet::win32 {
namespace {

constexpr uint8_t kQuote = '"';

// Bytes, not chars: code page 866 letters above 127 must not count as separators.
bool IsSeparator(uint8_t c) { return c >= 1 && c <= 32; }

// Moves `p` past the next item and stores it in `item`, and whether it was whole in `fits`;
// false when no item is left.
bool NextItem(const uint8_t*& p, ShortStr& item, bool& fits) {
  for (;;) {
    while (IsSeparator(*p)) ++p;
    if (*p == 0) return false;
    if (p[0] != kQuote || p[1] != kQuote) break;
    p += 2;
  }
  item = ShortStr();
  fits = true;
  bool quoted = false;
  for (; *p != 0 && (quoted || !IsSeparator(*p)); ++p) {
    if (*p == kQuote) {
      quoted = !quoted;
    } else if (!item.Append(*p)) {
      fits = false;  // bytes past 255 are dropped, the item goes on to its end
    }
  }
  return true;
}

bool NextItem(const uint8_t*& p, ShortStr& item) {
  bool fits = true;
  return NextItem(p, item, fits);
}

const uint8_t* Start(const char* command_line) {
  static const uint8_t kEmpty = 0;
  return command_line != nullptr ? reinterpret_cast<const uint8_t*>(command_line) : &kEmpty;
}

}  // namespace

int CountArguments(const char* command_line) {
  const uint8_t* p = Start(command_line);
  ShortStr item;
  int items = 0;
  while (NextItem(p, item)) ++items;
  return items > 0 ? items - 1 : 0;
}

ShortStr ArgumentAt(const char* command_line, int index) {
  if (index < 0) return ShortStr();
  const uint8_t* p = Start(command_line);
  ShortStr item;
  for (int i = 0; i <= index; ++i) {
    if (!NextItem(p, item)) return ShortStr();
  }
  return item;
}

bool ArgumentFitsAt(const char* command_line, int index) {
  if (index < 0) return true;
  const uint8_t* p = Start(command_line);
  ShortStr item;
  bool fits = true;
  for (int i = 0; i <= index; ++i) {
    if (!NextItem(p, item, fits)) return true;
  }
  return fits;
}

}  // namespace hatchlet::win32
