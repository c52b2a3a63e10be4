// The configuration line grammar.
#include "config/config.h"

namespace hatchlet {

ConfigLine SplitConfigLine(const ShortStr& line) {
  ShortStr rest = line;
  int p = FindText(";", rest);
  if (p != 0) rest = SubText(rest, 1, p - 1);
  p = FindText("//", rest);
  if (p != 0) rest = SubText(rest, 1, p - 1);
  TrimBlanksInPlace(rest);

  ConfigLine split;
  split.keyword = UpperText(ExtractWord(rest, WordDelims, 1));
  split.value = TrimLeadingBlanks(TextAfterBlanks(rest, 1));
  split.non_empty = !rest.Empty();
  return split;
}

}  // namespace hatchlet
