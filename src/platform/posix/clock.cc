// The local date and time. Inside a signal handler localtime_r is off limits, so the offset
// from UTC seen last is applied to the raw clock instead.
#include <time.h>

#include "platform/backend.h"
#include "platform/posix/posix_internal.h"

namespace hatchlet {
namespace {

long utc_offset_seconds = 0;

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(long long z, int& year, int& month, int& day) {
  z += 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

struct LocalNow {
  struct tm fields;
  long nanoseconds;
};

LocalNow ReadLocalNow() {
  LocalNow now{};
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  now.nanoseconds = ts.tv_nsec;
  if (!posix::in_signal_handler && localtime_r(&ts.tv_sec, &now.fields) != nullptr) {
    utc_offset_seconds = now.fields.tm_gmtoff;
    return now;
  }
  long long local = static_cast<long long>(ts.tv_sec) + utc_offset_seconds;
  long long days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  long long secs = local - days * 86400;
  int y, m, d;
  CivilFromDays(days, y, m, d);
  now.fields.tm_year = y - 1900;
  now.fields.tm_mon = m - 1;
  now.fields.tm_mday = d;
  now.fields.tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  now.fields.tm_hour = static_cast<int>(secs / 3600);
  now.fields.tm_min = static_cast<int>(secs / 60 % 60);
  now.fields.tm_sec = static_cast<int>(secs % 60);
  return now;
}

}  // namespace

void posix::StartClock() { ReadLocalNow(); }

ClockDate ReadDate() {
  LocalNow now = ReadLocalNow();
  return ClockDate{now.fields.tm_year + 1900, now.fields.tm_mon + 1, now.fields.tm_mday,
                   now.fields.tm_wday};
}

ClockTime ReadTime() {
  LocalNow now = ReadLocalNow();
  return ClockTime{now.fields.tm_hour, now.fields.tm_min, now.fields.tm_sec,
                   static_cast<int32_t>(now.nanoseconds / 10000000)};
}

}  // namespace hatchlet
