// Shared parts of the DOS-extender backend's files, and the one place that names the system's
// interface: a build with a real extender toolchain makes these calls through its interrupt
// routine instead of the stand-in's.
#pragma once

#include <dos_services.h>

#include <cstdint>

#include "platform/errors.h"
#include "text/text.h"

namespace hatchlet::dosx {

// AX, AH and AL of a register.
inline uintptr_t Ax(uint8_t ah, uint8_t al) { return uintptr_t{ah} << 8 | al; }
inline uint8_t Ah(uintptr_t reg) { return static_cast<uint8_t>(reg >> 8); }
inline uint8_t Al(uintptr_t reg) { return static_cast<uint8_t>(reg); }
inline uint16_t Word16(uintptr_t reg) { return static_cast<uint16_t>(reg); }

// Makes an INT 21h call; false when DOS reports failure, with its error number in AX.
bool Dos(DosRegisters& r);

// The environment block of the program, as the PSP names it; null before StartRunTime.
const char* Environment();

// DOS's error number in AX, with the number that the program reports for it, `fallback` where it
// knows none.
SystemError ErrorOf(uintptr_t ax, int32_t fallback);

// The first directory entry of any kind that matches the name (INT 21h 4Eh into a transfer area
// of the caller's); false with DOS's error when there is none.
bool FindFirstEntry(const ShortStr& name, DosFindData& found, SystemError& error);

void StartFaultTrap();

}  // namespace hatchlet::dosx
