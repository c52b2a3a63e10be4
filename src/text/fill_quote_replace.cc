// Left filling, removal of enclosing quotes, and search-and-replace.
#include "text/text.h"

namespace hatchlet {
namespace {

constexpr uint8_t kQuote = '"';

}  // namespace

ShortStr PadLeft(const ShortStr& s, uint8_t fill, int32_t width) {
  if (width > ShortStr::kCapacity) width = ShortStr::kCapacity;
  // A text already wide enough comes back whole, not cut to the width.
  if (s.Length() >= width) return s;
  ShortStr r;
  for (int i = s.Length(); i < width; ++i) r.Append(fill);
  r.Append(s);
  return r;
}

ShortStr Unquote(const ShortStr& s) {
  ShortStr r = s;
  // A lone quote would count as both the opening and the closing one, so it stays. Without a quote
  // at both ends, doubled quotes inside stay as well.
  if (r.Length() <= 1 || r[1] != kQuote || r[r.Length()] != kQuote) return r;
  DeleteText(r, 1, 1);
  DeleteText(r, r.Length(), 1);
  // Each pair collapses to one quote, and the quote that stays is never paired again.
  for (int i = 1; i < r.Length(); ++i) {
    // The text "a""b" with its outer quotes loses those first, then its inner pair becomes one:
    // a"b.
    if (r[i] == kQuote && r[i + 1] == kQuote) DeleteText(r, i, 1);
  }
  return r;
}

bool ReplaceAll(ShortStr& s, const ShortStr& find, const ShortStr& replacement,
                bool case_sensitive) {
  bool fits = true;
  ShortStr f = case_sensitive ? find : UpperText(find);
  // The search runs on t, while the edits go to s, which keeps its letter case.
  ShortStr t = case_sensitive ? s : UpperText(s);
  int p = FindText(f, t);
  while (p != 0) {
    DeleteText(s, p, f.Length());
    if (s.Length() + replacement.Length() > ShortStr::kCapacity) fits = false;
    InsertText(replacement, s, p, ShortStr::kCapacity);
    // Searching on from here keeps a replacement that contains the sought text from being replaced
    // again, so turning a into aa ends.
    int c = p + replacement.Length();  // just behind the inserted text
    t = SubText(s, c, ShortStr::kCapacity);
    if (!case_sensitive) UpperInPlace(t);
    int q = FindText(f, t);
    // q counts from 1 within t, which begins at c of s: with c = 5, a match at q = 1 lies at p =
    // 5.
    p = q == 0 ? 0 : c + q - 1;
  }
  return fits;
}

namespace {

constexpr int kExpansionRoom = 64 * 1024;
// The text on its way, and the mark of each byte: the 1-based row that put it there, or 0.
struct Expansion {
  uint8_t text[kExpansionRoom];
  uint8_t marks[kExpansionRoom];
};
// Every call of ExpandInFull works in this one pair, so two calls must not overlap.
Expansion expansion_a;
Expansion expansion_b;

// `at` counts from 0 and upper_find from 1; upper_find must already be in upper case, since only
// the text's side is converted here.
bool MatchesAt(const uint8_t* text, int length, int at, const ShortStr& upper_find) {
  if (at + upper_find.Length() > length) return false;
  for (int k = 1; k <= upper_find.Length(); ++k) {
    if (UpperChar(text[at + k - 1]) != upper_find[k]) return false;
  }
  return true;
}

// One ReplaceAll over a text of any length; false when the result outgrows the room.
bool ReplaceInto(const Expansion& from, int length, const MacroReplacement& row, uint8_t mark,
                 Expansion& to, int& out_length) {
  ShortStr upper_find = UpperText(row.find);
  const ShortStr& with = row.replacement;
  out_length = 0;
  int i = 0;
  while (i < length) {
    // An empty search text has to be passed over: it would match everywhere without moving i on.
    if (!upper_find.Empty() && MatchesAt(from.text, length, i, upper_find)) {
      if (out_length + with.Length() > kExpansionRoom) return false;
      for (int k = 1; k <= with.Length(); ++k) {
        to.text[out_length] = with[k];
        to.marks[out_length++] = mark;
      }
      i += upper_find.Length();
    } else {
      if (out_length == kExpansionRoom) return false;
      to.text[out_length] = from.text[i];
      // A copied byte keeps its earlier mark, so a mark names the last row that wrote the byte.
      to.marks[out_length++] = from.marks[i++];
    }
  }
  return true;
}

}  // namespace

// Rows apply in order, each to the result of those before it: with a to bb, then b to c, the text
// a becomes cc, both bytes marked 2. On failure s and origins stay untouched.
bool ExpandInFull(ShortStr& s, const MacroReplacement* rows, int count, int limit, uint8_t* origins,
                  int32_t* full_length) {
  Expansion* from = &expansion_a;
  Expansion* to = &expansion_b;
  int length = s.Length();
  for (int i = 1; i <= length; ++i) {
    from->text[i - 1] = s[i];
    from->marks[i - 1] = 0;
  }
  for (int r = 0; r < count; ++r) {
    int out_length = 0;
    if (!ReplaceInto(*from, length, rows[r], static_cast<uint8_t>(r + 1), *to, out_length)) {
      // The full length is unknown once the room has run out, hence -1.
      if (full_length != nullptr) *full_length = -1;
      return false;
    }
    // Swapping the buffers leaves the newest text in `from`, which also holds when there are no
    // rows.
    Expansion* done = to;
    to = from;
    from = done;
    length = out_length;
  }
  // Set before the limit is tested, so a caller whose text is refused still learns its length.
  if (full_length != nullptr) *full_length = length;
  if (length > limit || length > ShortStr::kCapacity) return false;
  s = ShortStr(from->text, static_cast<size_t>(length));
  if (origins != nullptr) {
    for (int i = 0; i < length; ++i) origins[i] = from->marks[i];
  }
  return true;
}

}  // namespace hatchlet
