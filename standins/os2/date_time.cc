// DosGetDateTime on the host, and the dates of the file system: local time, seconds halved.
#include "standins/host/host_clock.h"
#include "standins/os2/os2_standin.h"

namespace {

// Goes out with each DATETIME, whose fields are local time with no offset from UTC given.
constexpr SHORT kZoneUndefined = -1;

}  // namespace

namespace os2_standin {

void PackDate(time_t t, FDATE& date, FTIME& time) {
  standin::LocalTime lt = standin::LocalTimeOf(t);
  // The 7-bit year spans 1980 to 2107 (1980 + 127), so times outside are clamped to the nearest
  // end; unclamped, 1979 would give -1 and wrap to 127, the year 2107.
  if (lt.year < 1980) lt = {1980, 1, 1, 0, 0, 0, 0, 0};
  if (lt.year > 2107) lt = {2107, 12, 31, 0, 23, 59, 58, 0};
  date.year = static_cast<USHORT>(lt.year - 1980);
  date.month = static_cast<USHORT>(lt.month);
  date.day = static_cast<USHORT>(lt.day);
  time.hours = static_cast<USHORT>(lt.hour);
  time.minutes = static_cast<USHORT>(lt.minute);
  // An odd second is lost: 59 is kept as 29 and unpacks as 58.
  time.twosecs = static_cast<USHORT>(lt.second / 2);
}

bool UnpackDate(FDATE date, FTIME time, standin::LocalTime& local) {
  // All fields 0 means no date was given, and `local` stays untouched; midnight on a real date
  // still passes, its day and month being nonzero.
  if (date.day == 0 && date.month == 0 && date.year == 0 && time.twosecs == 0 &&
      time.minutes == 0 && time.hours == 0) {
    return false;
  }
  local = {date.year + 1980, date.month,   date.day,         0,
           time.hours,       time.minutes, time.twosecs * 2, 0};
  return true;
}

}  // namespace os2_standin

APIRET DosGetDateTime(DATETIME* pdt) {
  standin::LocalTime now = standin::LocalNow();
  *pdt = DATETIME{static_cast<UCHAR>(now.hour),   static_cast<UCHAR>(now.minute),
                  static_cast<UCHAR>(now.second), static_cast<UCHAR>(now.hundredths),
                  static_cast<UCHAR>(now.day),    static_cast<UCHAR>(now.month),
                  static_cast<USHORT>(now.year),  kZoneUndefined,
                  static_cast<UCHAR>(now.weekday)};
  return NO_ERROR;
}
