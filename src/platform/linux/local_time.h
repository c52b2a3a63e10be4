// Local time on the host, for the Linux backend and the stand-ins' clock. Inside a signal handler
// localtime_r is off limits, so there the offset from UTC seen last is applied to the raw clock.
#pragma once

#include <time.h>

namespace hatchlet::lnx {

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

// The local time of t; `in_signal_handler` asks for the signal-safe reading.
LocalTime LocalTimeOf(time_t t, bool in_signal_handler);
// Now, to the hundredth of a second.
LocalTime LocalNow(bool in_signal_handler);

// The date and time of t shifted by a fixed offset from UTC: what localtime_r gives, but safe in
// a signal handler.
LocalTime LocalTimeAtOffset(time_t t, long utc_offset_seconds);

// The moment that a local date and time names, by the host's rules of that day (its weekday and
// hundredths are not looked at); false for one that the host cannot name.
bool TimeOfLocal(const LocalTime& local, time_t& t);

}  // namespace hatchlet::lnx
