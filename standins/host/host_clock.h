// Local date and time for the stand-in systems, which keep local time in their clocks and in the
// dates of their files.
#pragma once

#include <ctime>

#include "platform/linux/local_time.h"

namespace standin {

using LocalTime = hatchlet::lnx::LocalTime;

LocalTime LocalNow();
LocalTime LocalTimeOf(time_t t);
// The host time of a local date and time (its weekday and hundredths are not looked at); false
// when the host cannot tell it.
bool HostTimeOf(const LocalTime& local, time_t& t);

// Makes LocalNow ask `reading` instead of the host's clock, so that tests of a stand-in can have
// its clock pass midnight at a chosen call; null gives the host's clock back.
using ClockReading = LocalTime (*)();
void ReplaceClock(ClockReading reading);

}  // namespace standin
