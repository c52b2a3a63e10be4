// Days of the Gregorian calendar: leap years, month lengths, weekdays, day counts and ISO date
// texts. Only a DateParts' year, month and day are looked at.
#include "text/text.h"

namespace hatchlet {
namespace {

constexpr int32_t kFirstYear = 1980;  // the range of a packed file date
constexpr int32_t kLastYear = 2107;

// Days since 1 March of year 0, so that a leap day ends its year.
int32_t DayNumber(const DateParts& d) {
  int32_t y = d.month <= 2 ? d.year - 1 : d.year;
  int32_t m = d.month <= 2 ? d.month + 9 : d.month - 3;
  return 365 * y + y / 4 - y / 100 + y / 400 + (m * 306 + 5) / 10 + d.day - 1;
}

DateParts DateOfNumber(int32_t n) {
  auto y = static_cast<int32_t>((10000 * static_cast<int64_t>(n) + 14780) / 3652425);
  int32_t rest = n - (365 * y + y / 4 - y / 100 + y / 400);
  if (rest < 0) {
    --y;
    rest = n - (365 * y + y / 4 - y / 100 + y / 400);
  }
  int32_t m = (100 * rest + 52) / 3060;
  DateParts d;
  d.month = (m + 2) % 12 + 1;
  d.year = y + (m + 2) / 12;
  d.day = rest - (m * 306 + 5) / 10 + 1;
  return d;
}

bool ReadDigits(const ShortStr& text, int from, int count, int32_t& value) {
  value = 0;
  for (int i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

bool SameDay(const DateParts& a, const DateParts& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

bool IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t DaysInMonth(int32_t year, int32_t month) {
  static const int32_t kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month];
}

// 1 March of year 0 was a Wednesday.
int32_t DayOfWeek(const DateParts& date) { return (DayNumber(date) + 3) % 7; }

DateParts AddDays(const DateParts& date, int32_t days) {
  return DateOfNumber(DayNumber(date) + days);
}

int32_t DaysBetween(const DateParts& from, const DateParts& to) {
  return DayNumber(to) - DayNumber(from);
}

bool FlagDatesServe(const DateParts& day) {
  static const int32_t kFirst = DayNumber(DateParts{kFirstYear, 1, 2});
  static const int32_t kLast = DayNumber(DateParts{kLastYear, 12, 30});
  int32_t n = DayNumber(day);
  return n >= kFirst && n <= kLast;
}

bool ReadIsoDate(const ShortStr& text, DateParts& date) {
  if (text.Length() != 10 || text[5] != '-' || text[8] != '-') return false;
  DateParts d;
  if (!ReadDigits(text, 1, 4, d.year) || !ReadDigits(text, 6, 2, d.month) ||
      !ReadDigits(text, 9, 2, d.day)) {
    return false;
  }
  if (d.year < kFirstYear || d.year > kLastYear || d.day < 1 ||
      d.day > DaysInMonth(d.year, d.month)) {
    return false;
  }
  date = d;
  return true;
}

ShortStr IsoDateText(const DateParts& date) {
  return IntToText(date.year) + "-" + TwoDigitText(date.month) + "-" + TwoDigitText(date.day);
}

}  // namespace hatchlet
