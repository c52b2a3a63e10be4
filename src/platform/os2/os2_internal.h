// Shared parts of the OS/2 backend's files, and the one place that names the system's interface:
// a build for OS/2 itself includes <os2.h> with INCL_DOS here instead of the stand-in.
#pragma once

#include "standins/os2/doscalls.h"
#include "text/text.h"

namespace hatchlet::os2 {

// The devices OS/2 has beyond those of DOS, for NamesDosDevice.
extern const char* const kMoreDevices[];

void StartFaultTrap();

}  // namespace hatchlet::os2
