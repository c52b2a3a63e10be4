// The "when" schedule: daily, weekly days or monthly days.
#include "driver/schedule.h"

namespace hatchlet {

Schedule ReadSchedule(const ShortStr& value) {
  Schedule s;
  ShortStr v = value;
  LowerInPlace(v);
  if (v.Empty()) return s;
  ShortStr w = ExtractWord(v, WordDelims, 1);
  DeleteText(v, 1, w.Length());
  TrimLeadingBlanksInPlace(v);
  s.days = v;
  if (w == "daily") {
    s.kind = kScheduleDaily;
  } else if (w == "weekly") {
    s.kind = kScheduleWeekly;
  } else if (w == "monthly") {
    s.kind = kScheduleMonthly;
  } else {
    s.kind = kScheduleWrong;
  }
  return s;
}

int32_t ScheduleDay(const Schedule& schedule, const ShortStr& word) {
  return schedule.kind == kScheduleWeekly ? WeekdayOf(word) : TextToInt(word);
}

bool ScheduleNames(const Schedule& schedule, int32_t day_of_month, int32_t weekday) {
  if (schedule.kind == kScheduleDaily) return true;
  if (schedule.kind != kScheduleWeekly && schedule.kind != kScheduleMonthly) return false;
  int32_t day = schedule.kind == kScheduleWeekly ? weekday : day_of_month;
  int n = WordCount(schedule.days, WordDelims);
  for (int i = 1; i <= n; ++i) {
    if (ScheduleDay(schedule, ExtractWord(schedule.days, WordDelims, i)) == day) return true;
  }
  return false;
}

bool DueOn(const Schedule& schedule, const DateParts& date) {
  return ScheduleNames(schedule, date.day, DayOfWeek(date));
}

bool NextDueDate(const Schedule& schedule, const DateParts& after, DateParts& next) {
  // Every weekday and every day of the month up to the 31st comes round within a year, and so
  // does whatever a schedule can name.
  constexpr int32_t kSearchDays = 400;
  for (int32_t n = 1; n <= kSearchDays; ++n) {
    DateParts d = AddDays(after, n);
    if (DueOn(schedule, d)) {
      next = d;
      return true;
    }
  }
  return false;
}

}  // namespace hatchlet
