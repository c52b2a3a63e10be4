// Shared parts of the OS/2 backend's files, and the one place that names the system's interface:
// a build for OS/2 itself includes <os2.h> with INCL_DOS here instead of the stand-in.
#pragma once

#include "platform/errors.h"
#include "standins/os2/doscalls.h"
#include "text/text.h"

namespace hatchlet::os2 {

// A return code of the system with the DOS number that the program reports for it, `fallback`
// where it knows none.
SystemError ErrorOf(APIRET rc, int32_t fallback);
// The status of a file search or a program start: nothing failed, or the system's error.
SystemError StatusOf(APIRET rc);

// The devices OS/2 has beyond those of DOS, for NamesDosDevice.
extern const char* const kMoreDevices[];

void StartFaultTrap();

}  // namespace hatchlet::os2
