// DosGetDateTime on the host: the local date and time.
#include "platform/os2/standin/doscalls.h"
#include "platform/standin/host_clock.h"

namespace {

// DATETIME's mark for an unknown offset from UTC; the other fields stay plain local time.
constexpr SHORT kZoneUndefined = -1;

}  // namespace

APIRET DosGetDateTime(DATETIME* pdt) {
  // Read once, so that date and time cannot fall on different sides of midnight.
  standin::LocalTime now = standin::LocalNow();
  *pdt = DATETIME{static_cast<UCHAR>(now.hour),   static_cast<UCHAR>(now.minute),
                  static_cast<UCHAR>(now.second), static_cast<UCHAR>(now.hundredths),
                  static_cast<UCHAR>(now.day),    static_cast<UCHAR>(now.month),
                  static_cast<USHORT>(now.year),  kZoneUndefined,
                  static_cast<UCHAR>(now.weekday)};
  return NO_ERROR;
}
