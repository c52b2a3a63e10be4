/*
 * Converts between time_t and calendar fields. LocalNow goes through LocalTimeOf, which stores the
 * offset of each successful localtime_r call; in a signal handler, or when that call fails,
 * LocalTimeAtOffset applies the stored offset by arithmetic alone. Before the first success the
 * offset is 0, giving UTC.
 */
#include "platform/linux/local_time.h"

namespace hatchlet::lnx {
namespace {

long utc_offset_seconds = 0;

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(long long z, int& year, int& month, int& day) {
  // Counts from 0000-03-01, so that a leap day ends its year and 400-year eras of 146097 days
  // repeat exactly. Day 0 gives era 4, yoe 369, doy 306, mp 10: 1970-01-01, January and February
  // being moved into the next year.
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

}  // namespace

LocalTime LocalTimeOf(time_t t, bool in_signal_handler) {
  struct tm fields {};
  if (in_signal_handler || localtime_r(&t, &fields) == nullptr) {
    return LocalTimeAtOffset(t, utc_offset_seconds);
  }
  utc_offset_seconds = fields.tm_gmtoff;
  return LocalTime{fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_wday,
                   fields.tm_hour,        fields.tm_min,     fields.tm_sec,  0};
}

LocalTime LocalNow(bool in_signal_handler) {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  LocalTime now = LocalTimeOf(ts.tv_sec, in_signal_handler);
  now.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return now;
}

LocalTime LocalTimeAtOffset(time_t t, long utc_offset_seconds) {
  long long local = static_cast<long long>(t) + utc_offset_seconds;
  // Rounds down, not toward zero, so secs stays within 0 to 86399: local -1 gives day -1 and
  // 23:59:59.
  long long days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  long long secs = local - days * 86400;
  LocalTime c{};
  CivilFromDays(days, c.year, c.month, c.day);
  // Adding 11 keeps the sum positive for days before 1970: day -1 gives 10 % 7 = 3, Wednesday.
  c.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  c.hour = static_cast<int>(secs / 3600);
  c.minute = static_cast<int>(secs / 60 % 60);
  c.second = static_cast<int>(secs % 60);
  return c;
}

bool TimeOfLocal(const LocalTime& local, time_t& t) {
  struct tm fields {};
  fields.tm_year = local.year - 1900;
  fields.tm_mon = local.month - 1;
  fields.tm_mday = local.day;
  fields.tm_hour = local.hour;
  fields.tm_min = local.minute;
  fields.tm_sec = local.second;
  fields.tm_isdst = -1;  // as the host's rules have it on that day
  t = mktime(&fields);
  return t != static_cast<time_t>(-1);
}

}  // namespace hatchlet::lnx
