// Trimming by a CharSet and the word scan.
#include "text/text.h"

namespace hatchlet {
namespace {

// Gives Length() + 1 when every byte is a delimiter or the text is empty.
int FirstNonMember(const ShortStr& s, const CharSet& delims) {
  int i = 1;
  while (i <= s.Length() && delims.Contains(s[i])) ++i;
  return i;
}

}  // namespace

ShortStr TrimLeading(const ShortStr& s, const CharSet& delims) {
  // The capacity as count means up to the end; a start past the end gives the empty text.
  return SubText(s, FirstNonMember(s, delims), ShortStr::kCapacity);
}

ShortStr TrimBoth(const ShortStr& s, const CharSet& delims) {
  int i = FirstNonMember(s, delims);
  // Without this exit the backward scan would find no stop and run below position 1.
  if (i > s.Length()) return ShortStr();
  int j = s.Length();
  while (delims.Contains(s[j])) --j;  // stops at i at the latest: s[i] is no member
  return SubText(s, i, j - i + 1);
}

ShortStr TrimLeadingBlanks(const ShortStr& s) { return TrimLeading(s, WordDelims); }
void TrimLeadingBlanksInPlace(ShortStr& s) { s = TrimLeading(s, WordDelims); }
void TrimBlanksInPlace(ShortStr& s) { s = TrimBoth(s, WordDelims); }

int WordCount(const ShortStr& s, const CharSet& delims) {
  int count = 0;
  int i = 1;
  int n = s.Length();
  while (i <= n) {
    while (i <= n && delims.Contains(s[i])) ++i;
    // Trailing delimiters lead past the end and must not count as a word: "a  b " has 2.
    if (i <= n) ++count;
    while (i <= n && !delims.Contains(s[i])) ++i;
  }
  return count;
}

// Returns the 1-based start of the n-th word, or 0 if there is none: word 2 of "  ab cd" starts at
// 6.
int WordPosition(const ShortStr& s, const CharSet& delims, int n) {
  if (n <= 0) return 0;
  int count = 0;
  int i = 1;
  int len = s.Length();
  while (i <= len) {
    while (i <= len && delims.Contains(s[i])) ++i;
    if (i <= len && ++count == n) return i;
    while (i <= len && !delims.Contains(s[i])) ++i;
  }
  return 0;
}

ShortStr ExtractWord(const ShortStr& s, const CharSet& delims, int n) {
  int start = WordPosition(s, delims, n);
  if (start == 0) return ShortStr();
  // Ends one past the word, so end - start is its length.
  int end = start;
  while (end <= s.Length() && !delims.Contains(s[end])) ++end;
  return SubText(s, start, end - start);
}

// Adjacent delimiters count singly here, unlike in the word scan: for "a  b", n = 1 gives " b" and
// n = 2 gives "b". With n of 0 or less the whole text returns.
ShortStr TextAfterDelims(const ShortStr& s, const CharSet& delims, int n) {
  int seen = 0;
  for (int i = 1; i <= s.Length(); ++i) {
    if (seen >= n) return SubText(s, i, ShortStr::kCapacity);
    if (delims.Contains(s[i])) ++seen;
  }
  return ShortStr();
}

ShortStr TextAfterBlanks(const ShortStr& s, int n) { return TextAfterDelims(s, WordDelims, n); }

}  // namespace hatchlet
