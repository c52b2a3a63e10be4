// Left filling, removal of enclosing quotes, and search-and-replace.
#include "text/text.h"

namespace hatchlet {
namespace {

constexpr uint8_t kQuote = '"';

}  // namespace

ShortStr PadLeft(const ShortStr& s, uint8_t fill, int32_t width) {
  if (width > ShortStr::kCapacity) width = ShortStr::kCapacity;
  if (s.Length() >= width) return s;
  ShortStr r;
  for (int i = s.Length(); i < width; ++i) r.Append(fill);
  r.Append(s);
  return r;
}

ShortStr Unquote(const ShortStr& s) {
  ShortStr r = s;
  if (r.Length() <= 1 || r[1] != kQuote || r[r.Length()] != kQuote) return r;
  DeleteText(r, 1, 1);
  DeleteText(r, r.Length(), 1);
  // Each pair collapses to one quote, and the quote that stays is never paired again.
  for (int i = 1; i < r.Length(); ++i) {
    if (r[i] == kQuote && r[i + 1] == kQuote) DeleteText(r, i, 1);
  }
  return r;
}

bool ReplaceAll(ShortStr& s, const ShortStr& find, const ShortStr& replacement,
                bool case_sensitive) {
  bool fits = true;
  ShortStr f = case_sensitive ? find : UpperText(find);
  ShortStr t = case_sensitive ? s : UpperText(s);
  int p = FindText(f, t);
  while (p != 0) {
    DeleteText(s, p, f.Length());
    if (s.Length() + replacement.Length() > ShortStr::kCapacity) fits = false;
    InsertText(replacement, s, p, ShortStr::kCapacity);
    int c = p + replacement.Length();  // just behind the inserted text
    t = SubText(s, c, ShortStr::kCapacity);
    if (!case_sensitive) UpperInPlace(t);
    int q = FindText(f, t);
    p = q == 0 ? 0 : c + q - 1;
  }
  return fits;
}

namespace {

constexpr int kExpansionRoom = 64 * 1024;
uint8_t expansion_a[kExpansionRoom];
uint8_t expansion_b[kExpansionRoom];

bool MatchesAt(const uint8_t* text, int length, int at, const ShortStr& upper_find) {
  if (at + upper_find.Length() > length) return false;
  for (int k = 1; k <= upper_find.Length(); ++k) {
    if (UpperChar(text[at + k - 1]) != upper_find[k]) return false;
  }
  return true;
}

// One ReplaceAll over a text of any length; false when the result outgrows the room.
bool ReplaceInto(const uint8_t* from, int length, const ShortStr& find, const ShortStr& with,
                 uint8_t* to, int& out_length) {
  ShortStr upper_find = UpperText(find);
  out_length = 0;
  int i = 0;
  while (i < length) {
    if (!upper_find.Empty() && MatchesAt(from, length, i, upper_find)) {
      if (out_length + with.Length() > kExpansionRoom) return false;
      for (int k = 1; k <= with.Length(); ++k) to[out_length++] = with[k];
      i += upper_find.Length();
    } else {
      if (out_length == kExpansionRoom) return false;
      to[out_length++] = from[i++];
    }
  }
  return true;
}

}  // namespace

bool ExpandInFull(ShortStr& s, const MacroReplacement* rows, int count, int limit) {
  uint8_t* from = expansion_a;
  uint8_t* to = expansion_b;
  int length = s.Length();
  for (int i = 1; i <= length; ++i) from[i - 1] = s[i];
  for (int r = 0; r < count; ++r) {
    int out_length = 0;
    if (!ReplaceInto(from, length, rows[r].find, rows[r].replacement, to, out_length)) {
      return false;
    }
    uint8_t* done = to;
    to = from;
    from = done;
    length = out_length;
  }
  if (length > limit || length > ShortStr::kCapacity) return false;
  s = ShortStr(from, static_cast<size_t>(length));
  return true;
}

}  // namespace hatchlet
