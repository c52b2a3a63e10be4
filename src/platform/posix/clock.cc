// The local date and time. Inside a signal handler localtime_r is off limits, so the offset
// from UTC seen last is applied to the raw clock instead.
#include <time.h>

#include "platform/backend.h"
#include "platform/posix/host_support.h"
#include "platform/posix/posix_internal.h"

namespace hatchlet {
namespace {

long utc_offset_seconds = 0;

struct LocalNow {
  posix::CivilTime civil;
  long nanoseconds;
};

LocalNow ReadLocalNow() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm fields {};
  if (!posix::in_signal_handler && localtime_r(&ts.tv_sec, &fields) != nullptr) {
    utc_offset_seconds = fields.tm_gmtoff;
    return LocalNow{{fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_wday,
                     fields.tm_hour, fields.tm_min, fields.tm_sec},
                    ts.tv_nsec};
  }
  return LocalNow{posix::CivilTimeAtOffset(ts.tv_sec, utc_offset_seconds), ts.tv_nsec};
}

}  // namespace

void posix::StartClock() { ReadLocalNow(); }

ClockDate ReadDate() {
  posix::CivilTime now = ReadLocalNow().civil;
  return ClockDate{now.year, now.month, now.day, now.weekday};
}

ClockMoment ReadMoment() {
  posix::CivilTime now = ReadLocalNow().civil;
  return ClockMoment{{now.year, now.month, now.day, now.hour, now.minute, now.second}, now.weekday};
}

ClockTime ReadTime() {
  LocalNow now = ReadLocalNow();
  return ClockTime{now.civil.hour, now.civil.minute, now.civil.second,
                   static_cast<int32_t>(now.nanoseconds / 10000000)};
}

}  // namespace hatchlet
