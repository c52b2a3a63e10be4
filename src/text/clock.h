// The local clock, which the toolkit reads for today's date and the time of day: the one thing
// it takes from the platform layer. Declared here, so that the toolkit includes nothing above
// it; each platform backend defines all three (backend).
#pragma once

#include <cstdint>

#include "text/text.h"

namespace hatchlet {

// A date and time of the local clock with the weekday of its date.
struct ClockMoment {
  DateParts local;
  int32_t weekday;  // 0 = Sunday .. 6 = Saturday
};
// The local time of day to the hundredth of a second.
struct ClockTime {
  int32_t hour;
  int32_t minute;
  int32_t second;
  int32_t hundredths;
};

// Today's local date and its weekday; the time of day is left at 00:00:00.
ClockMoment ReadDate();
ClockTime ReadTime();
// The local date and time of one moment, read so that date and time belong together even when
// the clock passes midnight meanwhile.
ClockMoment ReadMoment();

}  // namespace hatchlet
