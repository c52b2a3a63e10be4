// A job's schedule: the "when" value read, and the days it names.
#pragma once

#include "text/text.h"

namespace hatchlet {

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
bool DueOn(const Schedule& schedule, const DateParts& date);
// The first date after `after` on which the schedule is due; false when it never is.
bool NextDueDate(const Schedule& schedule, const DateParts& after, DateParts& next);

}  // namespace hatchlet
