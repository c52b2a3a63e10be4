// Number texts: decimal, grouped, two-digit and hexadecimal, and the number parser.
#include "text/text.h"

namespace hatchlet {
namespace {

// The width of the build's integers, which each build's CMake names: TextToInt yields the low
// bits of the value it parses, read as signed, and WeekdayOf tests them read as unsigned.
#ifndef HATCHLET_INTEGER_BITS
#error "HATCHLET_INTEGER_BITS names the width of the build's integers, 16 or 32"
#endif
constexpr int kIntegerBits = HATCHLET_INTEGER_BITS;
static_assert(kIntegerBits == 16 || kIntegerBits == 32, "integers are 16 or 32 bits wide");

const char kHexDigits[] = "0123456789ABCDEF";

int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Leading SPACEs, an optional sign, then "$" and hex digits (a 32-bit pattern) or decimal digits
// (a signed 32-bit value), running to the end of the text.
bool ParseNumber(const ShortStr& s, int32_t& out) {
  int i = 1;
  int n = s.Length();
  while (i <= n && s[i] == ' ') ++i;
  bool negative = false;
  if (i <= n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i > n) return false;
  uint32_t magnitude = 0;
  if (s[i] == '$') {
    if (++i > n) return false;
    for (; i <= n; ++i) {
      int d = HexValue(s[i]);
      if (d < 0 || magnitude > 0x0FFFFFFFu) return false;
      magnitude = magnitude << 4 | static_cast<uint32_t>(d);
    }
  } else {
    const uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    for (; i <= n; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      uint32_t d = s[i] - '0';
      if (magnitude > (limit - d) / 10) return false;
      magnitude = magnitude * 10 + d;
    }
  }
  if (negative) magnitude = 0u - magnitude;
  out = static_cast<int32_t>(magnitude);
  return true;
}

// The low kIntegerBits bits of a value, read as unsigned.
uint32_t LowBits(int32_t value) {
  uint32_t u = static_cast<uint32_t>(value);
  if constexpr (kIntegerBits < 32) u &= (1u << kIntegerBits) - 1;
  return u;
}

}  // namespace

ShortStr IntToText(int32_t value) {
  char digits[12];
  int pos = sizeof digits;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[--pos] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--pos] = '-';
  return ShortStr(digits + pos, sizeof digits - static_cast<size_t>(pos));
}

ShortStr IntToGroupedText(int32_t value) {
  ShortStr t = IntToText(value);
  for (int n = t.Length() - 2; n > 1; n -= 3) InsertText(",", t, n, 14);
  while (CharAt(t, 1) == '-' && CharAt(t, 2) == ',') DeleteText(t, 2, 1);
  return t;
}

ShortStr TwoDigitText(int32_t value) {
  ShortStr t = IntToText(value);
  if (t.Length() == 1) return ShortStr("0") + t;
  return t;
}

ShortStr HexWord(uint16_t value) {
  char digits[4];
  for (int i = 3; i >= 0; --i, value = static_cast<uint16_t>(value >> 4)) {
    digits[i] = kHexDigits[value & 0xF];
  }
  return ShortStr(digits, sizeof digits);
}

ShortStr HexLong(uint32_t value) {
  return HexWord(static_cast<uint16_t>(value >> 16)) + HexWord(static_cast<uint16_t>(value));
}

int32_t TextToInt(const ShortStr& s) {
  int32_t value = 0;
  if (!ParseNumber(s, value)) return 0;
  uint32_t low = LowBits(value);
  // The sign bit of a narrower build's integer.
  if constexpr (kIntegerBits < 32) {
    if ((low >> (kIntegerBits - 1)) != 0) return static_cast<int32_t>(low) - (1 << kIntegerBits);
  }
  return static_cast<int32_t>(low);
}

int WeekdayOf(const ShortStr& s) {
  int32_t value = 0;
  if (ParseNumber(s, value) && LowBits(value) <= 6) return static_cast<int>(LowBits(value));
  ShortStr u = UpperText(s);
  // Each name is compared in place: building and upper-casing 14 texts per word was most of
  // the cost of reading a weekly schedule.
  auto is_name = [&u](const char* name) {
    int n = 0;
    for (; name[n] != '\0'; ++n) {
      if (n >= u.Length() || u[n + 1] != UpperChar(static_cast<uint8_t>(name[n]))) return false;
    }
    return n == u.Length();
  };
  for (int i = 0; i < 7; ++i) {
    if (is_name(DayShortNames[i]) || is_name(DayLongNames[i])) return i;
  }
  return 255;
}

}  // namespace hatchlet
