// The local clock. Backend: every declaration.
#pragma once

#include <cstdint>

#include "text/text.h"

namespace hatchlet {

struct ClockDate {
  int32_t year;
  int32_t month;    // 1..12
  int32_t day;      // 1..31
  int32_t weekday;  // 0 = Sunday .. 6 = Saturday
};
struct ClockTime {
  int32_t hour;
  int32_t minute;
  int32_t second;
  int32_t hundredths;
};
ClockDate ReadDate();
ClockTime ReadTime();
// The local date and time of one moment, read so that date and time belong together even when
// the clock passes midnight meanwhile.
struct ClockMoment {
  DateParts local;
  int32_t weekday;  // 0 = Sunday .. 6 = Saturday
};
ClockMoment ReadMoment();

}  // namespace hatchlet
