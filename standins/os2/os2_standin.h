// Shared parts of the OS/2 stand-in's files.
#pragma once

#include <cstdint>
#include <ctime>

#define INCL_DOS
#include <os2.h>

#include "standins/host/host_clock.h"

namespace os2_standin {

// The OS/2 return code for an error number of the host side.
APIRET FromHost(uint32_t error);
// A host time as the file system keeps it: local time from 1980 to 2107, other dates pinned to
// those ends.
void PackDate(time_t t, FDATE& date, FTIME& time);
// The local time of a file system date; false when both are 0, which stands for no date.
bool UnpackDate(FDATE date, FTIME time, standin::LocalTime& local);
// The process information block, built afresh whenever the host side starts over.
PIB& ProcessBlock();

}  // namespace os2_standin
