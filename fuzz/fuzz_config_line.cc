// Fuzzes the config file format: SplitConfigLine over any bytes, and TextFile's line reading over
// any file content, against the rules of the format and a model of them on std::string.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/config.h"
#include "fuzz/fuzz_support.h"
#include "platform/platform.h"

namespace hatchlet::fuzz {
namespace {

constexpr uint8_t kCR = 13;
constexpr uint8_t kLF = 10;
constexpr uint8_t kEndOfFile = 26;

std::string scratch_file;  // full path of the file each input is written to

struct ModelSplit {
  bool non_empty = false;
  std::string keyword;
  std::string value;
};

// Comment cut at the first ";" and then at the first "//", blanks trimmed at both ends, then the
// first word (upper-cased) and the rest without its leading blanks.
ModelSplit ModelSplitLine(std::string line) {
  line.resize(std::min(line.find(';'), line.size()));
  line.resize(std::min(line.find("//"), line.size()));
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
  ModelSplit split;
  split.non_empty = true;
  size_t blank = line.find_first_of(" \t");
  split.keyword = ModelUpper(line.substr(0, blank));
  if (blank != std::string::npos) split.value = line.substr(line.find_first_not_of(" \t", blank));
  return split;
}

void CheckSplit(const ShortStr& line) {
  ConfigLine split = SplitConfigLine(line);
  std::string keyword = Str(split.keyword);
  std::string value = Str(split.value);
  FUZZ_CHECK(UpperText(split.keyword) == split.keyword);
  FUZZ_CHECK(keyword.find_first_of(" \t") == std::string::npos);
  FUZZ_CHECK(value.empty() || (!IsBlank(value.front()) && !IsBlank(value.back())));
  for (const std::string* part : {&keyword, &value}) {
    FUZZ_CHECK(part->find(';') == std::string::npos);
    FUZZ_CHECK(part->find("//") == std::string::npos);
  }
  // A line with content always starts with its keyword; an empty one yields nothing at all.
  FUZZ_CHECK(split.non_empty == !keyword.empty());
  FUZZ_CHECK(split.non_empty || value.empty());

  ModelSplit model = ModelSplitLine(Str(line));
  FUZZ_CHECK(split.non_empty == model.non_empty);
  FUZZ_CHECK(keyword == model.keyword);
  FUZZ_CHECK(value == model.value);
}

// Lines end at CR, with one LF after it swallowed, or at a lone LF; 0x1A ends the text. Each line
// is given whole: the reader keeps 255 bytes of it.
std::vector<std::string> ModelLines(const uint8_t* data, size_t size) {
  size_t end = 0;
  while (end < size && data[end] != kEndOfFile) ++end;
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < end) {
    size_t j = i;
    while (j < end && data[j] != kCR && data[j] != kLF) ++j;
    lines.emplace_back(reinterpret_cast<const char*>(data + i), j - i);
    i = j;
    if (i < end && data[i++] == kCR && i < end && data[i] == kLF) ++i;
  }
  return lines;
}

// A line of more than 255 bytes cuts its keyword's value when its text, without the comment and
// the trailing blanks, is longer than that.
bool ModelTextCut(std::string line) {
  line.resize(std::min(line.find(';'), line.size()));
  line.resize(std::min(line.find("//"), line.size()));
  size_t last = line.find_last_not_of(" \t");
  return last != std::string::npos && last >= 255;
}

// Buffer sizes around the line length and the refill edges: a CR at a buffer's end and its LF at
// the next one's start must still be one line end. 0 keeps the file's built-in buffer.
constexpr int kBufferSizes[8] = {0, 1, 2, 3, 7, 128, 256, 8192};

void CheckReadBack(const uint8_t* data, size_t size) {
  WriteWholeFile(scratch_file, data, size);
  std::vector<std::string> expected = ModelLines(data, size);

  ClearIoError();
  TextFile file;
  FUZZ_CHECK(OpenForReading(file, Short(scratch_file)));
  if (size > 0) file.SetBuffer(kBufferSizes[data[0] & 7]);
  size_t count = 0;
  while (!file.AtEnd()) {
    // Every line consumes at least one byte, so reading must end by the model's line count.
    FUZZ_CHECK(count < expected.size());
    ShortStr line = file.ReadLine();
    FUZZ_CHECK(IoOk());
    std::string text = Str(line);
    FUZZ_CHECK(text.size() <= 255);
    FUZZ_CHECK(text.find(static_cast<char>(kCR)) == std::string::npos);
    FUZZ_CHECK(text.find(static_cast<char>(kEndOfFile)) == std::string::npos);
    FUZZ_CHECK(text == expected[count].substr(0, 255));
    CheckSplit(line);
    // A buffer change mid-file keeps the bytes already read in front of the new buffer.
    if (++count == 1) file.SetBuffer(kBufferSizes[data[size - 1] >> 5]);
  }
  FUZZ_CHECK(IoOk());
  FUZZ_CHECK(count == expected.size());
  file.Close();
  FUZZ_CHECK(IoOk());

  // Read again in parts, as the reader does, judging what lies past each line's 255 bytes.
  FUZZ_CHECK(OpenForReading(file, Short(scratch_file)));
  if (size > 0) file.SetBuffer(kBufferSizes[data[size - 1] & 7]);
  for (count = 0; !file.AtEnd(); ++count) {
    FUZZ_CHECK(count < expected.size());
    bool ended = false;
    ShortStr head = file.ReadLinePart(ended);
    std::string whole = Str(head);
    LineRestScan rest(head);
    while (!ended) {
      ShortStr part = file.ReadLinePart(ended);
      FUZZ_CHECK(part.Length() > 0 || ended);
      whole += Str(part);
      rest.Feed(part);
    }
    FUZZ_CHECK(IoOk());
    FUZZ_CHECK(whole == expected[count]);
    FUZZ_CHECK(rest.TextCut() == (whole.size() > 255 && ModelTextCut(whole)));
  }
  FUZZ_CHECK(count == expected.size());
  file.Close();
  FUZZ_CHECK(IoOk());
}

}  // namespace
}  // namespace hatchlet::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hatchlet::fuzz::scratch_file = hatchlet::fuzz::MakeScratchDirectory() + "/line.cfg";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using hatchlet::fuzz::CheckSplit;
  CheckSplit(hatchlet::ShortStr(data, size));
  hatchlet::fuzz::CheckReadBack(data, size);
  return 0;
}
