// The job keywords, the "when" schedule, and the reading of one job config file.
#include "diag/diag.h"
#include "driver/driver.h"
#include "platform/platform.h"

namespace hatchlet {

namespace {

struct JobKeyword {
  const char* name;            // lower case, as matched
  const char* shown;           // in messages
  ShortStr JobRecord::*field;  // null for "when"
};

const JobKeyword kJobKeywords[] = {
    {"fileecho", "Fileecho", &JobRecord::fileecho},
    {"filename", "Filename", &JobRecord::filename},
    {"description", "Description", &JobRecord::description},
    {"runstring", "Runstring", &JobRecord::runstring},
    {"flagname", "Flagname", &JobRecord::flagname},
    {"when", "When", nullptr},
};

}  // namespace

JobRecord Job;
ClockMoment JobMoment;
bool ConfigNameFits = true;

int32_t TodayDayOfMonth() { return JobMoment.local.day; }
int32_t TodayDayOfWeek() { return JobMoment.weekday; }

bool JobConfigReader::HandleKeyword(const ShortStr& keyword, const ShortStr& value) {
  ShortStr k = LowerText(keyword);
  for (const JobKeyword& known : kJobKeywords) {
    if (!(k == known.name)) continue;
    // A value cut at the line's 255 bytes is some other value: never used.
    if (LineCut()) ReportFatal(ShortStr("value of keyword \"") + known.shown + "\" is too long");
    if (known.field == nullptr) {
      ParseWhen(value);  // taken as written: a quoted schedule is a wrong one
    } else {
      Job.*known.field = Unquote(value);
    }
    return true;
  }
  return false;
}

void JobConfigReader::UnknownKeyword(const ShortStr& keyword, const ShortStr&) {
  ReportWarning(ShortStr("unknown keyword - ") + keyword);
}

void JobConfigReader::ParseWhen(const ShortStr& value) {
  ShortStr v = value;
  LowerInPlace(v);
  if (v.Empty()) ReportFatal("no value of keyword \"When\" defined");
  ShortStr w = LowerText(ExtractWord(v, WordDelims, 1));
  DeleteText(v, 1, w.Length());
  TrimLeadingBlanksInPlace(v);
  Job.DueToday = false;
  if (w == "daily") {
    Job.DueToday = true;
    return;
  }
  if (w == "weekly") {
    int n = WordCount(v, WordDelims);
    int32_t today = TodayDayOfWeek();  // once, not once per listed day: each read is a clock call
    for (int i = 1; i <= n; ++i) {
      if (WeekdayOf(ExtractWord(v, WordDelims, i)) == today) {
        Job.DueToday = true;
        return;
      }
    }
    return;
  }
  if (w == "monthly") {
    int n = WordCount(v, WordDelims);
    int32_t today = TodayDayOfMonth();
    for (int i = 1; i <= n; ++i) {
      if (TextToInt(ExtractWord(v, WordDelims, i)) == today) {
        Job.DueToday = true;
        return;
      }
    }
    return;
  }
  ReportFatal("wrong value of keyword \"When\"");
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
  if (Job.fileecho.Empty()) Fatal("fileecho not defined");
  if (Job.filename.Empty()) Fatal("filename not defined");
  if (Job.description.Empty()) Fatal("description not defined");
  if (Job.runstring.Empty()) Fatal("runstring not defined");
  if (Job.flagname.Empty()) Fatal("flagname not defined");
}

}  // namespace hatchlet
