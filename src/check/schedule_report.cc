// The schedule's day words that never or rarely come.
#include "check/check.h"

namespace hatchlet {
namespace {

ShortStr Quoted(const ShortStr& word) { return ShortStr("\"") + word + "\""; }

}  // namespace

// Judges each day word on its own, so a schedule can draw several warnings, and a word given twice
// draws its warning twice.
void AddScheduleFindings(CheckReport& report, const JobReading& reading) {
  const Schedule& schedule = reading.schedule;
  if (schedule.kind != kScheduleWeekly && schedule.kind != kScheduleMonthly) return;
  ShortStr at = reading.origins[kValueWhen].where + ": ";
  const char* kind = schedule.kind == kScheduleWeekly ? "weekly" : "monthly";
  int n = WordCount(schedule.days, WordDelims);
  // With no words the loop below does not run, so this is the only warning such a schedule gets.
  if (n == 0) report.AddWarning(at + kind + " without days: the job is never due");
  for (int i = 1; i <= n; ++i) {
    ShortStr word = ExtractWord(schedule.days, WordDelims, i);
    // For monthly, days 1 to 28 pass silently because every month has them: of the words 15 and
    // 31, only 31 draws a warning.
    int32_t day = ScheduleDay(schedule, word);
    if (schedule.kind == kScheduleWeekly) {
      if (day == 255) report.AddWarning(at + "weekly: " + Quoted(word) + " names no day");
    } else if (day < 1 || day > 31) {
      report.AddWarning(at + "monthly: " + Quoted(word) + " is no day of a month: never due on it");
    } else if (day == 29) {
      report.AddWarning(at + "monthly: the 29th misses February but in leap years");
    } else if (day == 30) {
      report.AddWarning(at + "monthly: the 30th misses February");
    } else if (day == 31) {
      report.AddWarning(at + "monthly: the 31st misses February and the months of 30 days");
    }
  }
}

}  // namespace hatchlet
