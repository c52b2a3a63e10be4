// The schedule of a config: whether it is due on the checked day and next, and the day words
// that never or rarely come.
#include "check/check.h"

namespace hatchlet {
namespace {

ShortStr Quoted(const ShortStr& word) { return ShortStr("\"") + word + "\""; }

void WarnAtWhen(const ShortStr& text) { AddWarning(WhenWhere() + ": " + text); }

// Each day word gets at most one warning. In a monthly schedule the days 1 to 28 pass silently,
// since every month has them.
void CheckDayWords(const Schedule& schedule) {
  const char* kind = schedule.kind == kScheduleWeekly ? "weekly" : "monthly";
  int n = WordCount(schedule.days, WordDelims);
  if (n == 0) WarnAtWhen(ShortStr(kind) + " without days: the job is never due");
  for (int i = 1; i <= n; ++i) {
    ShortStr word = ExtractWord(schedule.days, WordDelims, i);
    int32_t day = ScheduleDay(schedule, word);
    if (schedule.kind == kScheduleWeekly) {
      if (day == 255) WarnAtWhen(ShortStr("weekly: ") + Quoted(word) + " names no day");
    } else if (day < 1 || day > 31) {
      WarnAtWhen(ShortStr("monthly: ") + Quoted(word) + " is no day of a month: never due on it");
    } else if (day == 29) {
      WarnAtWhen("monthly: the 29th misses February but in leap years");
    } else if (day == 30) {
      WarnAtWhen("monthly: the 30th misses February");
    } else if (day == 31) {
      WarnAtWhen("monthly: the 31st misses February and the months of 30 days");
    }
  }
}

}  // namespace

// Works on the when line noted since BeginConfigValues, so it must run after the config's lines
// are read and before the next config begins.
void AddScheduleRows(int position) {
  if (WhenWhere().Empty()) AddWarning("no when line: the job is never due");
  Schedule schedule = ReadSchedule(WhenText());
  if (schedule.kind == kScheduleWeekly || schedule.kind == kScheduleMonthly) {
    CheckDayWords(schedule);
  }
  CalendarDate next;
  // The search starts the day after the checked one: a job due on Mondays alone, checked on a
  // Monday, shows the Monday seven days on. It sets the date only when it finds one.
  ShortStr next_text = NextDueDate(schedule, CheckedDate, next) ? DayText(next) : ShortStr("never");
  AddRow("due", DayText(CheckedDate) + (Job.DueToday ? ": yes" : ": no") + "; next: " + next_text);
  // The schedule is a local, so the pointer is valid only until this function returns.
  NoteCalendarJob(position, WhenWhere().Empty() ? nullptr : &schedule);
}

}  // namespace hatchlet
