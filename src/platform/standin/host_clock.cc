// Local time. While a fault is being reported localtime_r is off limits, so the offset from UTC
// seen last is applied to the raw clock instead.
#include "platform/standin/host_clock.h"

#include "platform/standin/host_faults.h"

namespace standin {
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

LocalTime FromOffset(time_t t) {
  long long local = static_cast<long long>(t) + utc_offset_seconds;
  long long days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  long long secs = local - days * 86400;
  LocalTime lt{};
  CivilFromDays(days, lt.year, lt.month, lt.day);
  lt.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  lt.hour = static_cast<int>(secs / 3600);
  lt.minute = static_cast<int>(secs / 60 % 60);
  lt.second = static_cast<int>(secs % 60);
  return lt;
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
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  LocalTime lt = LocalTimeOf(ts.tv_sec);
  lt.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return lt;
}

}  // namespace standin
