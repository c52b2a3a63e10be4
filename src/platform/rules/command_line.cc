// The command-line rules of each style.
#include "platform/rules/command_line.h"

#include <cstring>

namespace hatchlet {
namespace {

constexpr uint8_t kQuote = '"';
constexpr uint8_t kCR = 13;

// Bytes, not chars: code page 866 letters above 127 must not count as separators.
bool IsSeparator(uint8_t c) { return c >= 1 && c <= 32; }

// Reads the items of a line in one piece, one after the other.
class ItemReader {
 public:
  explicit ItemReader(const CommandLine& line)
      : quoted_(line.style == CommandLineStyle::kQuotedArguments) {
    p_ = reinterpret_cast<const uint8_t*>(line.text != nullptr ? line.text : "");
    size_t count = line.text != nullptr ? line.count : 0;
    if (quoted_) {
      const void* nul = std::memchr(p_, 0, count);
      if (nul != nullptr) count = static_cast<size_t>(static_cast<const uint8_t*>(nul) - p_);
    } else {
      if (count > kLongestDosCommandTail) count = kLongestDosCommandTail;
      const void* cr = std::memchr(p_, kCR, count);
      if (cr != nullptr) count = static_cast<size_t>(static_cast<const uint8_t*>(cr) - p_);
    }
    end_ = p_ + count;
  }

  // Moves past the next item and stores it, and whether it was whole; false when none is left.
  bool Next(ShortStr& item, bool& fits) {
    if (!SkipToItem()) return false;
    item = ShortStr();
    fits = true;
    bool in_quotes = false;
    for (; p_ < end_ && (in_quotes || !IsSeparator(*p_)); ++p_) {
      if (quoted_ && *p_ == kQuote) {
        in_quotes = !in_quotes;
      } else if (!item.Append(*p_)) {
        fits = false;  // bytes past 255 are dropped, the item goes on to its end
      }
    }
    return true;
  }

 private:
  bool SkipToItem() {
    for (;;) {
      while (p_ < end_ && IsSeparator(*p_)) ++p_;
      if (p_ == end_) return false;
      if (!quoted_ || end_ - p_ < 2 || p_[0] != kQuote || p_[1] != kQuote) return true;
      p_ += 2;
    }
  }

  bool quoted_;
  const uint8_t* p_;
  const uint8_t* end_;
};

// Item `index` of a line in one piece; false when the line has fewer.
bool FindItem(const CommandLine& line, int index, ShortStr& item, bool& fits) {
  ItemReader reader(line);
  for (int i = 1; i <= index; ++i) {
    if (!reader.Next(item, fits)) return false;
  }
  return index >= 1;
}

}  // namespace

int CountItems(const CommandLine& line) {
  if (line.style == CommandLineStyle::kArgumentVector) return static_cast<int>(line.count);
  ItemReader reader(line);
  ShortStr item;
  bool fits = true;
  int items = 0;
  while (reader.Next(item, fits)) ++items;
  return items;
}

ShortStr ItemAt(const CommandLine& line, int index) {
  if (index < 1) return ShortStr();
  if (line.style == CommandLineStyle::kArgumentVector) {
    return static_cast<size_t>(index) <= line.count ? ShortStr(line.arguments[index - 1])
                                                    : ShortStr();
  }
  ShortStr item;
  bool fits = true;
  return FindItem(line, index, item, fits) ? item : ShortStr();
}

bool ItemFitsAt(const CommandLine& line, int index) {
  if (index < 1) return true;
  if (line.style == CommandLineStyle::kArgumentVector) {
    return static_cast<size_t>(index) > line.count ||
           std::strlen(line.arguments[index - 1]) <= static_cast<size_t>(ShortStr::kCapacity);
  }
  ShortStr item;
  bool fits = true;
  return !FindItem(line, index, item, fits) || fits;
}

}  // namespace hatchlet
