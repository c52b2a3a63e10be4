#include "platform/dosx/command_tail.h"

namespace hatchlet::dosx {
namespace {

bool IsSeparator(uint8_t c) { return c >= 1 && c <= 32; }

// The start of word `index` (from 1) and its length; false when the tail has fewer words.
bool FindWord(const ShortStr& tail, int index, int& start, int& length) {
  int n = tail.Length();
  int i = 1;
  for (int word = 1;; ++word) {
    while (i <= n && IsSeparator(tail[i])) ++i;
    if (i > n) return false;
    start = i;
    while (i <= n && !IsSeparator(tail[i])) ++i;
    length = i - start;
    if (word == index) return true;
  }
}

}  // namespace

int CountWords(const ShortStr& tail) {
  int count = 0;
  int start = 0;
  int length = 0;
  while (FindWord(tail, count + 1, start, length)) ++count;
  return count;
}

ShortStr WordAt(const ShortStr& tail, int index) {
  int start = 0;
  int length = 0;
  if (index < 1 || !FindWord(tail, index, start, length)) return ShortStr();
  return SubText(tail, start, length);
}

}  // namespace hatchlet::dosx
