// The dates of the tests that put runs on other days: calendar dates, local moments in a case's
// time zone, and that zone set for this process while it dates the files.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <string>

namespace e2e {

struct Date {
  int year, month, day;
};

// The date `days` after.
inline Date Plus(const Date& d, int days) {
  struct tm t {};
  t.tm_year = d.year - 1900;
  t.tm_mon = d.month - 1;
  t.tm_mday = d.day + days;
  t.tm_hour = 12;
  timegm(&t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

// Its weekday, 0 = Sunday.
inline int Weekday(const Date& d) {
  struct tm t {};
  t.tm_year = d.year - 1900;
  t.tm_mon = d.month - 1;
  t.tm_mday = d.day;
  t.tm_hour = 12;
  timegm(&t);
  return t.tm_wday;
}

inline std::string Iso(const Date& d) {
  char text[40];  // room for any int, which keeps the compiler from warning
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

// The local moment `days` after the date at hh:mm, in the zone of TZ.
inline time_t LocalMoment(const Date& d, int days, int hour, int minute) {
  struct tm t {};
  t.tm_year = d.year - 1900;
  t.tm_mon = d.month - 1;
  t.tm_mday = d.day + days;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  return mktime(&t);
}

// Local noon `days` after today (before it, for a negative count).
inline time_t NoonFromToday(int days) {
  time_t now = time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  t.tm_mday += days;
  t.tm_hour = 12;
  t.tm_min = t.tm_sec = 0;
  t.tm_isdst = -1;
  return mktime(&t);
}

// The local date of a moment.
inline Date LocalDate(time_t when) {
  struct tm t {};
  localtime_r(&when, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

// A case's time zone, for this process too while it dates the flag files.
class ZoneScope {
 public:
  explicit ZoneScope(const std::string& zone) {
    const char* old = getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", zone.c_str(), 1);
    tzset();
  }
  ~ZoneScope() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace e2e
