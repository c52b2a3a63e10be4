// Local time. While a fault is being reported localtime_r is off limits, so the offset from UTC
// seen last is applied to the raw clock instead.
#include "platform/standin/host_clock.h"

#include "platform/posix/host_support.h"
#include "platform/standin/host_faults.h"

namespace standin {
namespace {

long utc_offset_seconds = 0;
ClockReading replaced_clock = nullptr;

LocalTime FromOffset(time_t t) {
  hatchlet::posix::CivilTime c = hatchlet::posix::CivilTimeAtOffset(t, utc_offset_seconds);
  return LocalTime{c.year, c.month, c.day, c.weekday, c.hour, c.minute, c.second, 0};
}

// Read once at load, so that the offset is known before any fault.
[[maybe_unused]] const LocalTime kLoadTime = LocalTimeOf(time(nullptr));

}  // namespace

LocalTime LocalTimeOf(time_t t) {
  struct tm fields {};
  if (InFault() || localtime_r(&t, &fields) == nullptr) return FromOffset(t);
  utc_offset_seconds = fields.tm_gmtoff;
  return LocalTime{fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_wday,
                   fields.tm_hour,        fields.tm_min,     fields.tm_sec,  0};
}

LocalTime LocalNow() {
  if (replaced_clock != nullptr) return replaced_clock();
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  LocalTime lt = LocalTimeOf(ts.tv_sec);
  lt.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return lt;
}

bool HostTimeOf(const LocalTime& local, time_t& t) {
  // The second before 1970 is no date of these systems.
  return hatchlet::posix::TimeOfCivil(
      {local.year, local.month, local.day, 0, local.hour, local.minute, local.second}, t);
}

void ReplaceClock(ClockReading reading) { replaced_clock = reading; }

}  // namespace standin
