// The job keywords and the reading of one job config file.
#include "diag/diag.h"
#include "driver/driver.h"
#include "platform/platform.h"

namespace hatchlet {

JobRecord Job;
ClockMoment JobMoment;
bool ConfigNameFits = true;

int32_t TodayDayOfMonth() { return JobMoment.local.day; }
int32_t TodayDayOfWeek() { return JobMoment.weekday; }

bool JobConfigReader::HandleKeyword(const ShortStr& keyword, const ShortStr& value) {
  JobValue known = JobValueOfKeyword(keyword);
  if (known == kJobValueCount) return false;
  // A value cut at the line's 255 bytes is some other value: never used.
  if (LineCut()) {
    ShortStr shown = JobValueName(known);
    shown[1] = UpperChar(shown[1]);
    ReportFatal(ShortStr("value of keyword \"") + shown + "\" is too long");
  }
  if (known == kValueWhen) {
    ParseWhen(value);  // taken as written: a quoted schedule is a wrong one
  } else {
    Job.*JobValueField(known) = Unquote(value);
  }
  return true;
}

void JobConfigReader::UnknownKeyword(const ShortStr& keyword, const ShortStr&) {
  ReportWarning(ShortStr("unknown keyword - ") + keyword);
}

void JobConfigReader::ParseWhen(const ShortStr& value) {
  Schedule schedule = ReadSchedule(value);
  if (schedule.kind == kScheduleEmpty) ReportFatal("no value of keyword \"When\" defined");
  if (schedule.kind == kScheduleWrong) ReportFatal("wrong value of keyword \"When\"");
  Job.DueToday = ScheduleNames(schedule, TodayDayOfMonth(), TodayDayOfWeek());
}

void ParseConfiguration() {
  JobMoment = ReadMoment();
  ConsoleWriteLine(ShortStr("  parsing config ") + ConfigName);
  if (!ConfigNameFits) Fatal("config was NOT parsed successfully");
  // A file without a "when" line is not due, whatever the file before it was.
  Job.DueToday = false;
  auto* reader = new JobConfigReader;
  ParseResult r = reader->Parse(ConfigName);
  if (r != ParseOk) Fatal("config was NOT parsed successfully");
  delete reader;
  Job.SkipJob = false;
  if (!Job.DueToday) {
    ConsoleWriteLine("  nothing to send today\r\n");
    Job.SkipJob = true;
  }
  if (const char* missing = FirstMissingValue(Job)) Fatal(ShortStr(missing) + " not defined");
}

}  // namespace hatchlet
