// The local date and time from DosGetDateTime, which reads both in one call.
#include "platform/backend.h"
#include "platform/os2/os2_internal.h"

namespace hatchlet {

ClockMoment ReadDate() {
  DATETIME now{};
  DosGetDateTime(&now);
  return ClockMoment{{now.year, now.month, now.day, 0, 0, 0}, now.weekday};
}

ClockTime ReadTime() {
  DATETIME now{};
  DosGetDateTime(&now);
  return ClockTime{now.hours, now.minutes, now.seconds, now.hundredths};
}

ClockMoment ReadMoment() {
  DATETIME now{};
  DosGetDateTime(&now);
  return ClockMoment{{now.year, now.month, now.day, now.hours, now.minutes, now.seconds},
                     now.weekday};
}

}  // namespace hatchlet
