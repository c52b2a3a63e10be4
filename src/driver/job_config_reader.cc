// The job keywords and the reading of one job config file.
#include "diag/diag.h"
#include "driver/job_reading.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

// The reader of one job config: the six job keywords and the "when" schedule, into a reading of
// its own.
class JobConfigReader : public ConfigReader {
 public:
  JobConfigReader(JobReading& reading, const ClockMoment& moment, ReadingNotes& notes)
      : reading_(reading), moment_(moment), notes_(notes) {}

  bool HandleKeyword(const ShortStr& keyword, const ShortStr& value) override;
  void UnknownKeyword(const ShortStr& keyword, const ShortStr& value) override;
  void ReportWarning(const ShortStr& text) override {
    ++reading_.warnings;
    notes_.Warn(LocatedText(text));
  }
  void ReportFatal(const ShortStr& text) override;
  void ParseWhen(const ShortStr& value);
  void ParseSendIf(const ShortStr& value);

 private:
  int32_t TodayDayOfMonth() const { return moment_.local.day; }
  int32_t TodayDayOfWeek() const { return moment_.weekday; }

  JobReading& reading_;
  const ClockMoment& moment_;
  ReadingNotes& notes_;
};

bool JobConfigReader::HandleKeyword(const ShortStr& keyword, const ShortStr& value) {
  JobValue known = JobValueOfKeyword(keyword);
  if (known == kJobValueCount) return false;
  ValueOrigin& origin = reading_.origins[known];
  origin.set = true;
  origin.cut_by_comment = CommentCut();
  if (notes_.WantsOrigins()) origin.where = FileName() + "(" + IntToText(LineNo()) + ")";
  if (known == kValueWhen) {
    reading_.when = value;
    reading_.when_read = true;
  }
  // A value cut at the line's 255 bytes is some other value: never used.
  if (LineCut()) {
    ShortStr shown = JobValueName(known);
    shown[1] = UpperChar(shown[1]);
    ReportFatal(ShortStr("value of keyword \"") + shown + "\" is too long");
    return true;
  }
  if (known == kValueWhen) {
    ParseWhen(value);  // taken as written: a quoted schedule is a wrong one
  } else if (known == kValueSendif) {
    ParseSendIf(value);  // likewise
  } else {
    reading_.values.*JobValueField(known) = Unquote(value);
    // One value: the last of "filename" and "newest" read decides what it is.
    if (known == kValueFilename || known == kValueNewest) {
      reading_.values.newest = known == kValueNewest;
      reading_.origins[known == kValueNewest ? kValueFilename : kValueNewest] = ValueOrigin{};
      if (known == kValueNewest) reading_.origins[kValueFilename] = origin;
    }
  }
  return true;
}

void JobConfigReader::UnknownKeyword(const ShortStr& keyword, const ShortStr&) {
  ReportWarning(ShortStr("unknown keyword - ") + keyword);
}

void JobConfigReader::ReportFatal(const ShortStr& text) {
  reading_.stop = LocatedText(text);
  reading_.line_cut = LineCut();
  EndReading();
}

void JobConfigReader::ParseWhen(const ShortStr& value) {
  reading_.schedule = ReadSchedule(value);
  reading_.due = false;
  if (reading_.schedule.kind == kScheduleEmpty) {
    return ReportFatal("no value of keyword \"When\" defined");
  }
  if (reading_.schedule.kind == kScheduleWrong)
    return ReportFatal("wrong value of keyword \"When\"");
  reading_.due = ScheduleNames(reading_.schedule, TodayDayOfMonth(), TodayDayOfWeek());
}

void JobConfigReader::ParseSendIf(const ShortStr& value) {
  ShortStr word = LowerText(value);
  if (word == "always") {
    reading_.sendif = SendIf::kAlways;
  } else if (word == "exists") {
    reading_.sendif = SendIf::kExists;
  } else if (word == "changed") {
    reading_.sendif = SendIf::kChanged;
  } else {
    ReportFatal("wrong value of keyword \"Sendif\"");
  }
}

}  // namespace

JobReading ReadJob(const ShortStr& name, bool name_fits, const JobValues& carried,
                   const ClockMoment& moment, ReadingNotes& notes) {
  JobReading reading;
  reading.values = carried;
  reading.opened_path = FullPath(name);
  // A name cut at 255 bytes would name some other file.
  if (!name_fits) {
    reading.stopped = true;
    reading.name_cut = true;
    reading.stop = "config was NOT parsed successfully";
    return reading;
  }
  // On the heap, for this file alone, so that the leak meter's closing figure shows a reader
  // that was not released.
  auto* reader = new JobConfigReader(reading, moment, notes);
  ParseResult r = reader->Parse(name);
  reading.result = r;
  reading.full_path = reader->FileName();
  reading.nested_too_deep = reader->NestedTooDeep();
  delete reader;
  if (r == ParseStopped) {
    reading.stopped = true;
  } else if (r != ParseOk) {
    reading.stopped = true;
    reading.stop = "config was NOT parsed successfully";
  }
  return reading;
}

}  // namespace hatchlet
