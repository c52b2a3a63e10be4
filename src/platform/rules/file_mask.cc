// Matching a mask of '*' and '?' against a name, and the names no command is given.
#include "platform/rules/file_mask.h"

namespace hatchlet {
namespace {

bool IsOneOf(uint8_t c, const char* set) {
  for (const char* p = set; *p != '\0'; ++p) {
    if (static_cast<uint8_t>(*p) == c) return true;
  }
  return false;
}

}  // namespace

// Greedy, going back only to the last '*': linear in practice, and never recursive, so a mask
// of many stars costs no stack.
bool MaskMatches(const ShortStr& mask, const ShortStr& name) {
  int m = 1, n = 1;
  int star = 0, resume = 0;  // the last '*' seen, and the name position it took up to
  while (n <= name.Length()) {
    if (m <= mask.Length() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (m <= mask.Length() && (mask[m] == '?' || mask[m] == name[n])) {
      ++m;
      ++n;
    } else if (star != 0) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m <= mask.Length() && mask[m] == '*') ++m;
  return m > mask.Length();
}

bool UnsafeInCommand(QuotingStyle style, const ShortStr& name) {
  for (int i = 1; i <= name.Length(); ++i) {
    uint8_t c = name[i];
    if (c <= ' ' || c == 127) return true;
    bool read = style == QuotingStyle::kPosixShell ? IsOneOf(c, "'\"\\$`;&|<>()*?[]#~=%!^")
                                                   : IsOneOf(c, "&|<>^%\"");
    if (read) return true;
  }
  return false;
}

}  // namespace hatchlet
