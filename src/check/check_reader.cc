// The run's config reader with its messages recorded instead of printed: warnings become
// findings, a fatal stop ends the check as it would end the run, and each value that the reader
// stores is noted with its file and line.
#include "check/check.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

constexpr uint8_t kLF = 10;

class CheckReader : public JobConfigReader {
 public:
  ParseResult Parse(const ShortStr& name) override;
  void ReportWarning(const ShortStr& text) override { AddWarning(LocatedText(text)); }
  [[noreturn]] void ReportFatal(const ShortStr& text) override {
    StopRun(LocatedText(text),
            LineCut() ? ShortStr("its line goes on past the 255 bytes a run reads") : reason_);
  }
  bool HandleKeyword(const ShortStr& keyword, const ShortStr& value) override;

 private:
  void NoteLineFeeds(const ShortStr& name);

  ShortStr reason_;  // why the schedule being read stops the run
};

ParseResult CheckReader::Parse(const ShortStr& name) {
  // Looked at before the reader reads it: a fatal stop in its lines ends the check.
  if (!LineFeedEndsLine()) NoteLineFeeds(name);
  return JobConfigReader::Parse(name);
}

bool CheckReader::HandleKeyword(const ShortStr& keyword, const ShortStr& value) {
  JobValue known = JobValueOfKeyword(keyword);
  ShortStr where = FileName() + "(" + IntToText(LineNo()) + ")";
  if (known == kValueWhen) {
    // Shown even when it stops the run.
    NoteValueSet(known, where, value);
    reason_ = ReadSchedule(value).kind == kScheduleEmpty
                  ? "a when line without a schedule"
                  : "a schedule is daily, weekly DAYS or monthly DAYS, unquoted";
  }
  if (!JobConfigReader::HandleKeyword(keyword, value)) return false;
  NoteValueSet(known, where, value);
  return true;
}

// In a build that ends lines at CR alone, a file written with LF line ends is one long line to
// the run, whose first keyword takes the rest as its value or its comment.
void CheckReader::NoteLineFeeds(const ShortStr& name) {
  ShortStr path;
  if (!FullPathFits(name, path)) return;
  ShortStr shown = UpperText(path);
  if (Includes().Contains(shown)) return;  // the reader skips it
  TextFile file;
  if (!OpenForReading(file, path)) return;
  for (int32_t line = 1; IoOk() && !file.AtEnd(); ++line) {
    ShortStr text = file.ReadLine();
    if (IoOk() && FindText(CharText(kLF), text) != 0) {
      AddWarning(shown + "(" + IntToText(line) +
                 "): LF byte inside the line; this build ends lines at CR only");
    }
  }
  file.Close();
  ClearIoError();
}

}  // namespace

ParseResult ReadConfig(const ShortStr& name) {
  auto* reader = new CheckReader;
  ParseResult result = reader->Parse(name);
  delete reader;
  return result;
}

}  // namespace hatchlet
