// Shared parts of the DOS-extender stand-in's files.
#pragma once

#include <cstdint>

#include <dos_services.h>


namespace dosx_standin {

inline uint8_t High(uintptr_t reg) { return static_cast<uint8_t>(reg >> 8); }
inline uint8_t Low(uintptr_t reg) { return static_cast<uint8_t>(reg); }
inline uintptr_t Word(uint8_t high, uint8_t low) { return uintptr_t{high} << 8 | low; }

// Ends a call: AX holds the error number and the carry is set, or the carry is clear.
void Fail(DosRegisters& r, uint32_t error);
void Succeed(DosRegisters& r);
// The DOS error number for an error number of the host side.
uint32_t FromHost(uint32_t error);

// The process blocks, built afresh whenever the host side starts over.
uint8_t* Psp();
char* EnvironmentBlock();
// The flat base of a selector that the stand-in handed out, or 0.
uintptr_t SelectorBase(uint16_t selector);
inline constexpr uint16_t kPspSelector = 0x00A7;
inline constexpr uint16_t kEnvironmentSelector = 0x00AF;

// The INT 21h functions, by their AH.
void SetTransferArea(DosRegisters& r);  // 1Ah
void Create(DosRegisters& r);           // 3Ch
void Open(DosRegisters& r);             // 3Dh
void Close(DosRegisters& r);            // 3Eh
void Read(DosRegisters& r);             // 3Fh
void Write(DosRegisters& r);            // 40h
void Delete(DosRegisters& r);           // 41h
void Seek(DosRegisters& r);             // 42h
void DeviceControl(DosRegisters& r);    // 44h
void FindFirst(DosRegisters& r);        // 4Eh
void FindNext(DosRegisters& r);         // 4Fh
void Execute(DosRegisters& r);          // 4Bh
void Terminate(DosRegisters& r);        // 4Ch
void ReturnCode(DosRegisters& r);       // 4Dh
void FileDateTime(DosRegisters& r);     // 57h
void CreateNew(DosRegisters& r);        // 5Bh

// Free memory as the DPMI host tells it: what is left of the machine's memory after the heap's
// blocks.
uint32_t FreeMemoryBytes();

}  // namespace dosx_standin
