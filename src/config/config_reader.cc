// The reading loop, the INCLUDE directive and the located diagnostics.
#include "config/config.h"
#include "diag/diag.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

constexpr int kReadBufferSize = 8192;

}  // namespace

ConfigReader::ConfigReader() {
  include_keyword_.Set("INCLUDE");
  Reset();
}

ConfigReader::~ConfigReader() = default;

void ConfigReader::Reset() { error_count_ = 0; }

ShortStr ConfigReader::LocatedText(const ShortStr& text) const {
  if (line_no_ == -1) return text;
  return FileName() + "(" + IntToText(line_no_) + "): " + text;
}

ParseResult ConfigReader::Parse(const ShortStr& name) {
  // Opened by the full path as written; listed and shown upper-cased, so that two spellings of
  // one name are one entry.
  // A name whose full form does not fit would be cut into the name of some other file.
  ShortStr path;
  if (!FullPathFits(name, path)) return ParseCannotOpen;
  file_name_.Set(UpperText(path));
  if (include_list_.Contains(FileName())) {
    ++error_count_;
    return ParseAlreadyRead;
  }
  include_list_.Append(FileName());
  line_no_ = -1;
  TextFile file;
  if (!OpenForReading(file, path)) return ParseCannotOpen;
  file.SetBuffer(kReadBufferSize);
  line_no_ = 0;
  // A mark an editor put in front of the first keyword would make it an unknown one.
  file.SkipByteOrderMark();
  ParseResult result = IoOk() ? ReadLines(file) : ParseCannotRead;
  file.Close();
  ClearIoError();
  return result;
}

ParseResult ConfigReader::ReadLines(TextFile& file) {
  for (;;) {
    // A read that fails while looking ahead is a failed read, not the end of the file.
    ClearIoError();
    bool at_end = file.AtEnd();
    if (!IoOk()) return ParseCannotRead;
    if (at_end) return ParseOk;
    ++line_no_;
    bool line_ended = false;
    ShortStr line = file.ReadLinePart(line_ended);
    line_cut_ = false;
    if (!line_ended) {
      LineRestScan rest(line);
      while (!line_ended && IoOk()) rest.Feed(file.ReadLinePart(line_ended));
      line_cut_ = rest.TextCut();
    }
    if (!IoOk()) return ParseCannotRead;

    ConfigLine split = SplitConfigLine(line);
    comment_cut_ = split.comment_cuts_value;
    if (!split.non_empty) continue;
    if (split.keyword == include_keyword_.Value()) {
      if (line_cut_) {
        ReportFatal("value of keyword \"Include\" is too long");
        stopped_ = true;
        return ParseStopped;
      }
      if (level_ >= most_levels_) {
        nested_too_deep_ = true;
        ReportFatal("includes are nested too deeply");
        stopped_ = true;
        return ParseStopped;
      }
      ShortStr including = FileName();
      int32_t directive_line = line_no_;
      // However deep the nesting, only the file being read holds an open handle.
      file.KeepRestInMemory();
      ++level_;
      ParseResult r = Parse(split.value);
      --level_;
      file_name_.Set(including);
      line_no_ = directive_line;
      if (r == ParseStopped) return r;
      if (r == ParseCannotOpen) ReportWarning(CannotOpenMessage(split.value));
      if (r == ParseCannotRead) ReportWarning(CannotReadMessage(split.value));
      if (r == ParseAlreadyRead) ReportWarning(CyclicIncludeMessage(split.value));
      if (r != ParseOk) ++error_count_;
    } else if (!HandleKeyword(split.keyword, split.value)) {
      ++error_count_;
      UnknownKeyword(split.keyword, split.value);
    }
    if (stopped_) return ParseStopped;
  }
}

ShortStr ConfigReader::CannotOpenMessage(const ShortStr& name) {
  return ShortStr("Unable to open file ") + name;
}

ShortStr ConfigReader::CannotReadMessage(const ShortStr& name) {
  return ShortStr("Unable to read file ") + name;
}

ShortStr ConfigReader::CyclicIncludeMessage(const ShortStr& name) {
  return ShortStr("Cyclic/dupe include - ") + name;
}

ShortStr ConfigReader::WrongValueMessage(const ShortStr& keyword, const ShortStr& value) {
  return ShortStr("Wrong value of keyword \"") + keyword + "\" - \"" + value + "\"";
}

void ConfigReader::Report(const ShortStr& text) { ConsoleWriteLine(LocatedText(text)); }
void ConfigReader::ReportWarning(const ShortStr& text) { Warning(LocatedText(text)); }
void ConfigReader::ReportFatal(const ShortStr& text) { Fatal(LocatedText(text)); }

void ConfigReader::EndReading() { stopped_ = true; }

// The reader itself knows no keywords.
bool ConfigReader::HandleKeyword(const ShortStr&, const ShortStr&) { return false; }
void ConfigReader::UnknownKeyword(const ShortStr&, const ShortStr&) {}

}  // namespace hatchlet
