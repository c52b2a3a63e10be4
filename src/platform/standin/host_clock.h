// Local date and time for the stand-in systems, which keep local time in their clocks and in the
// dates of their files.
#pragma once

#include <ctime>

namespace standin {

struct LocalTime {
  int year;  // all four digits
  int month;
  int day;
  int weekday;  // 0 = Sunday
  int hour;
  int minute;
  int second;
  int hundredths;
};

LocalTime LocalNow();
LocalTime LocalTimeOf(time_t t);

}  // namespace standin
