// Today's date, the time of day, and the names of days and months.
#include "text/clock.h"
#include "text/text.h"

namespace hatchlet {

// The empty entry 0 lets a month from 1 to 12 serve as the index.
const char* const MonthShortNames[13] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Sunday comes first to match the weekday numbers of ClockMoment; WeekdayOf also returns the index
// of the name it finds, so the order here and in DayLongNames must stay the same.
const char* const DayShortNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const DayLongNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};

void GetToday(int32_t& day, int32_t& month, int32_t& year) {
  DateParts d = ReadDate().local;
  day = d.day;
  month = d.month;
  year = d.year;
}

void GetNow(int32_t& hour, int32_t& minute, int32_t& second) {
  ClockTime t = ReadTime();
  hour = t.hour;
  minute = t.minute;
  second = t.second;
}

// 1999 gives 99 and 2005 gives 5, without a leading zero, which DateTimeText adds.
int32_t TwoDigitYear(int32_t year) { return year >= 2000 ? year - 2000 : year - 1900; }

bool IsToday(const DateParts& d) {
  int32_t day, month, year;
  GetToday(day, month, year);
  return d.year == year && d.month == month && d.day == day;
}

ShortStr DateTimeText() {
  int32_t day, month, year, hour, minute, second;
  GetToday(day, month, year);
  GetNow(hour, minute, second);
  // The range test keeps a bad month from reading outside the table.
  ShortStr month_name = month >= 1 && month <= 12 ? MonthShortNames[month] : "???";
  // 5 March 2024 at 9:07:03 reads "05 Mar 24 09:07:03".
  return TwoDigitText(day) + " " + month_name + " " + TwoDigitText(TwoDigitYear(year)) + " " +
         TwoDigitText(hour) + ":" + TwoDigitText(minute) + ":" + TwoDigitText(second);
}

}  // namespace hatchlet
