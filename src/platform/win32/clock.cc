// The local date and time: now, and at the dates of files.
#include <windows.h>

#include "platform/backend.h"
#include "platform/win32/local_time.h"

namespace hatchlet {

ClockMoment ReadDate() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return ClockMoment{{now.wYear, now.wMonth, now.wDay, 0, 0, 0}, now.wDayOfWeek};
}

ClockTime ReadTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return ClockTime{now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10};
}

ClockMoment ReadMoment() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return ClockMoment{{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond},
                     now.wDayOfWeek};
}

// Not FileTimeToLocalFileTime and its reverse: they apply the offset in force today.
bool win32::UtcToLocal(const FILETIME& utc, const TIME_ZONE_INFORMATION* zone, SYSTEMTIME& local) {
  SYSTEMTIME universal;
  return FileTimeToSystemTime(&utc, &universal) &&
         SystemTimeToTzSpecificLocalTime(zone, &universal, &local);
}

bool win32::LocalToUtc(const SYSTEMTIME& local, const TIME_ZONE_INFORMATION* zone, FILETIME& utc) {
  SYSTEMTIME universal;
  return TzSpecificLocalTimeToSystemTime(zone, &local, &universal) &&
         SystemTimeToFileTime(&universal, &utc);
}

}  // namespace hatchlet
