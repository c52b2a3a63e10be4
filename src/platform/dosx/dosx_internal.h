// Shared parts of the DOS-extender backend's files.
#pragma once

#include <cstdint>

#include "platform/dosx/standin/dos_services.h"
#include "text/text.h"

namespace hatchlet::dosx {

// A name as DOS takes it: the text and a NUL.
using CName = char[ShortStr::kCapacity + 1];

// False when the text holds a NUL byte, which would end the name early and so name another.
bool ToCName(const ShortStr& text, CName& out);

// AX, AH and AL of a register.
inline uintptr_t Ax(uint8_t ah, uint8_t al) { return uintptr_t{ah} << 8 | al; }
inline uint8_t Ah(uintptr_t reg) { return static_cast<uint8_t>(reg >> 8); }
inline uint8_t Al(uintptr_t reg) { return static_cast<uint8_t>(reg); }
inline uint16_t Word16(uintptr_t reg) { return static_cast<uint16_t>(reg); }

// Makes an INT 21h call; false when DOS reports failure, with its error number in AX.
bool Dos(DosRegisters& r);

// The environment block of the program, as the PSP names it; null before StartRunTime.
const char* Environment();

void StartFaultTrap();

}  // namespace hatchlet::dosx
