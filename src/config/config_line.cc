// The configuration line grammar.
#include "config/config.h"

namespace hatchlet {

namespace {

// Whether a comment starting at `at` stands inside double quotes or is glued to the text before
// it, where a value more likely goes on than ends.
bool CutsValue(const ShortStr& line, int at) {
  if (at <= 1) return false;
  int quotes = 0;
  for (int i = 1; i < at; ++i) quotes += line[i] == '"';
  return quotes % 2 == 1 || !WordDelims.Contains(line[at - 1]);
}

}  // namespace

ConfigLine SplitConfigLine(const ShortStr& line) {
  ShortStr rest = line;
  int p = FindText(";", rest);
  if (p != 0) rest = SubText(rest, 1, p - 1);
  int q = FindText("//", rest);
  if (q != 0) rest = SubText(rest, 1, q - 1);
  int comment_at = q != 0 ? q : p;
  TrimBlanksInPlace(rest);

  ConfigLine split;
  split.comment_cuts_value = comment_at != 0 && CutsValue(line, comment_at);
  split.keyword = UpperText(ExtractWord(rest, WordDelims, 1));
  split.value = TrimLeadingBlanks(TextAfterBlanks(rest, 1));
  split.non_empty = !rest.Empty();
  return split;
}

LineRestScan::LineRestScan(const ShortStr& head) {
  // A comment that starts within the bytes read takes the whole rest.
  done_ = FindText(";", head) != 0 || FindText("//", head) != 0;
  head_ends_in_slash_ = !head.Empty() && head[head.Length()] == '/';
}

void LineRestScan::Feed(const ShortStr& part) {
  for (int i = 1; i <= part.Length() && !done_; ++i) {
    uint8_t c = part[i];
    if (head_ends_in_slash_) {
      head_ends_in_slash_ = false;
      if (c == '/') {
        done_ = true;
        break;
      }
    }
    if (slash_pending_) {
      slash_pending_ = false;
      done_ = true;
      text_cut_ = c != '/';
    } else if (c == ';') {
      done_ = true;
    } else if (c == '/') {
      slash_pending_ = true;
    } else if (!WordDelims.Contains(c)) {
      done_ = true;
      text_cut_ = true;
    }
  }
}

}  // namespace hatchlet
