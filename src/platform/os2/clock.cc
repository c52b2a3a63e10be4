// The local date and time from DosGetDateTime.
#include "platform/backend.h"
#include "platform/os2/standin/doscalls.h"

namespace hatchlet {

ClockDate ReadDate() {
  DATETIME now{};
  DosGetDateTime(&now);
  return ClockDate{now.year, now.month, now.day, now.weekday};
}

ClockTime ReadTime() {
  DATETIME now{};
  DosGetDateTime(&now);
  return ClockTime{now.hours, now.minutes, now.seconds, now.hundredths};
}

}  // namespace hatchlet
