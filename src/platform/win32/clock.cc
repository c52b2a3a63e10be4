// The local date and time.
#include <windows.h>

#include "platform/backend.h"

namespace hatchlet {

ClockDate ReadDate() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return ClockDate{now.wYear, now.wMonth, now.wDay, now.wDayOfWeek};
}

ClockTime ReadTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return ClockTime{now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10};
}

}  // namespace hatchlet
