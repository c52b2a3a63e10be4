// Local time at any date, by the daylight-saving rule in force at that date rather than by
// today's offset: a flag file made at 00:30 summer time on the day the clocks go back must still
// read as made that day once they have.
#pragma once

#include <windows.h>

namespace hatchlet::win32 {

// `zone` null stands for the system's time zone.
bool UtcToLocal(const FILETIME& utc, const TIME_ZONE_INFORMATION* zone, SYSTEMTIME& local);
bool LocalToUtc(const SYSTEMTIME& local, const TIME_ZONE_INFORMATION* zone, FILETIME& utc);

}  // namespace hatchlet::win32
