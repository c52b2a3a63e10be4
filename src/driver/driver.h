// The run driver: the job record, the job configuration reader and the steps of one run.
#pragma once

#include "config/config.h"
#include "platform/platform.h"
#include "text/text.h"

namespace hatchlet {

// The one job record of the run. Never cleared: a keyword that a later config file leaves out
// keeps the value an earlier file stored.
struct JobRecord {
  ShortStr fileecho;
  ShortStr filename;
  ShortStr description;
  ShortStr runstring;  // expanded in place before the processor runs
  ShortStr flagname;   // completed with the program directory when it names none
  bool DueToday = false;
  bool SkipJob = false;
};

extern JobRecord Job;
extern ShortStr ConfigName;
// False when the argument was too long to be held whole in ConfigName.
extern bool ConfigNameFits;
// The one moment that decides the current job: its schedule, its sent-today test and the date
// of its flag file, read when its config starts to be handled, so that midnight during a long
// processor or a long read neither loses a day nor sends on two.
extern ClockMoment JobMoment;

// --- Job rules ------------------------------------------------------------------------------
// What the run decides, as functions of their inputs alone: the run acts on them, hatchlet-check
// reports them.

// The values a job config sets, in the order of the record's fields; "when" has no field.
enum JobValue : uint8_t {
  kValueFileecho,
  kValueFilename,
  kValueDescription,
  kValueRunstring,
  kValueFlagname,
  kValueWhen,
  kJobValueCount,
};
// The value a config keyword sets, in any letter case; kJobValueCount for none.
JobValue JobValueOfKeyword(const ShortStr& keyword);
// Its keyword in lower case ("fileecho"), as messages name it.
const char* JobValueName(JobValue value);
// Its field in the record; null for kValueWhen.
ShortStr JobRecord::*JobValueField(JobValue value);
// The first of the five values that the job lacks ("fileecho"), or null.
const char* FirstMissingValue(const JobRecord& job);

// A "when" value: its first word, and the day words that follow it.
enum ScheduleKind : uint8_t {
  kScheduleEmpty,  // no value at all
  kScheduleWrong,  // a first word that names no schedule
  kScheduleDaily,
  kScheduleWeekly,
  kScheduleMonthly,
};
struct Schedule {
  ScheduleKind kind = kScheduleEmpty;
  ShortStr days;  // lower-cased, separated by blanks
};
Schedule ReadSchedule(const ShortStr& value);
// The day that a word of a weekly or monthly list names: a weekday 0 (Sunday)..6 or 255 for
// none, or a day of the month read as the build reads numbers.
int32_t ScheduleDay(const Schedule& schedule, const ShortStr& word);
// Whether the schedule names the day with this day of the month and weekday.
bool ScheduleNames(const Schedule& schedule, int32_t day_of_month, int32_t weekday);

// Puts a flag name without a directory into the program's directory, and gives its full path;
// false when either would be cut ("flagname is too long").
bool CompleteFlagName(ShortStr& flagname, ShortStr& full_path);
// Whether a flag file of that date marks the job sent on the day: dated that day or later.
bool SentOnOrAfter(PackedFileTime flag_date, const DateParts& day);

inline constexpr int kJobMacroCount = 4;
// The runstring's macros and the job's values for them, in the order they are replaced.
void JobMacroRows(const JobRecord& job, MacroReplacement (&rows)[kJobMacroCount]);
// The job's runstring with its macros expanded in full; false, leaving `command` alone, when the
// result is longer than the build's interpreter takes whole.
bool ExpandJobMacros(const JobRecord& job, ShortStr& command);

// The reader of job config files: the six job keywords and the "when" schedule.
class JobConfigReader : public ConfigReader {
 public:
  bool HandleKeyword(const ShortStr& keyword, const ShortStr& value) override;
  void UnknownKeyword(const ShortStr& keyword, const ShortStr& value) override;
  void ParseWhen(const ShortStr& value);
};

int32_t TodayDayOfMonth();
int32_t TodayDayOfWeek();

// The steps of one run, in the order the driver calls them. A stop request ends the run at the
// next of them.
void StopIfRequested();
void CheckCommandLine();
[[noreturn]] void ShowUsage();
void ParseConfiguration();
void CheckSentToday();
void ExpandMacros();
void RunProcessor();
void FinishJob();
void ShowMemoryLeak();

// The whole run; ends the process.
[[noreturn]] void RunHatchlet(int argc, char** argv);

}  // namespace hatchlet
