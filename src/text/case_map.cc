// Upper and lower case in code page 866: two tables over the bytes 0x40 to 0xFF.
#include <array>

#include "text/text.h"

namespace hatchlet {
namespace {

// No byte below 0x40 changes case, so the tables start there and a byte's entry sits at byte -
// 0x40: 'a' (0x61) is entry 0x21.
constexpr int kTableBase = 0x40;

constexpr uint8_t UpperOf(int c) {
  if (c >= 0x61 && c <= 0x7A) return static_cast<uint8_t>(c - 0x20);  // Latin a..z
  if (c >= 0xA0 && c <= 0xAF) return static_cast<uint8_t>(c - 0x20);  // Cyrillic a..p
  // The lower-case Cyrillic letters stand in two separate runs, so this one lies 0x50 above its
  // capitals instead of 0x20: 0xE0 becomes 0x90.
  if (c >= 0xE0 && c <= 0xEF) return static_cast<uint8_t>(c - 0x50);  // Cyrillic r..ya
  if (c == 0xF1) return 0xF0;                                         // yo
  return static_cast<uint8_t>(c);
}

constexpr uint8_t LowerOf(int c) {
  if (c >= 0x41 && c <= 0x5A) return static_cast<uint8_t>(c + 0x20);
  if (c >= 0x80 && c <= 0x8F) return static_cast<uint8_t>(c + 0x20);
  if (c >= 0x90 && c <= 0x9F) return static_cast<uint8_t>(c + 0x50);
  if (c == 0xF0) return 0xF1;
  return static_cast<uint8_t>(c);
}

template <uint8_t (*Map)(int)>
constexpr std::array<uint8_t, 256 - kTableBase> MakeTable() {
  std::array<uint8_t, 256 - kTableBase> t{};
  for (int c = kTableBase; c < 256; ++c) t[static_cast<size_t>(c - kTableBase)] = Map(c);
  return t;
}

constexpr auto kUpper = MakeTable<UpperOf>();
constexpr auto kLower = MakeTable<LowerOf>();

}  // namespace

// The range test comes before the subtraction, since a smaller byte would index in front of the
// table.
uint8_t UpperChar(uint8_t c) { return c < kTableBase ? c : kUpper[c - kTableBase]; }
uint8_t LowerChar(uint8_t c) { return c < kTableBase ? c : kLower[c - kTableBase]; }

void UpperInPlace(ShortStr& s) {
  // One byte maps to one byte, so the length and every position stay as they were; ReplaceAll
  // relies on this when it searches an upper-case copy and edits the original.
  uint8_t* b = s.MutableBytes();
  for (int i = 0; i < s.Length(); ++i) b[i] = UpperChar(b[i]);
}

void LowerInPlace(ShortStr& s) {
  uint8_t* b = s.MutableBytes();
  for (int i = 0; i < s.Length(); ++i) b[i] = LowerChar(b[i]);
}

ShortStr UpperText(const ShortStr& s) {
  ShortStr r = s;
  UpperInPlace(r);
  return r;
}

ShortStr LowerText(const ShortStr& s) {
  ShortStr r = s;
  LowerInPlace(r);
  return r;
}

}  // namespace hatchlet
