// The run's schedule rule applied to calendar dates, for "next due" and the calendar.
#include "check/check.h"

namespace hatchlet {
namespace {

// Every weekday and every day of the month up to the 31st comes round within a year, and so
// does whatever a schedule can name.
constexpr int32_t kSearchDays = 400;

}  // namespace

bool DueOn(const Schedule& schedule, const CalendarDate& date) {
  return ScheduleNames(schedule, date.day, DayOfWeek(date));
}

bool NextDueDate(const Schedule& schedule, const CalendarDate& after, CalendarDate& next) {
  for (int32_t n = 1; n <= kSearchDays; ++n) {
    CalendarDate d = AddDays(after, n);
    if (DueOn(schedule, d)) {
      next = d;
      return true;
    }
  }
  return false;
}

}  // namespace hatchlet
