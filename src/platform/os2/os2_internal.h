// Shared parts of the OS/2 backend's files.
#pragma once

#include "text/text.h"

namespace hatchlet::os2 {

// A name as the system takes it: the text and a NUL.
using CName = char[ShortStr::kCapacity + 1];

// False when the text holds a NUL byte, which would end the name early and so name another.
bool ToCName(const ShortStr& text, CName& out);

// The devices OS/2 has beyond those of DOS, for NamesDosDevice.
extern const char* const kMoreDevices[];

void StartFaultTrap();

}  // namespace hatchlet::os2
