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

}  // namespace hatchlet
