// Shared parts of the OS/2 backend's files, and the one place that includes the system's
// interface, <os2.h> with INCL_DOS: an OS/2 toolchain supplies it, the host build takes it from the
// stand-in's include directory.
#pragma once

#define INCL_DOS
#include <os2.h>

#include "platform/errors.h"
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
