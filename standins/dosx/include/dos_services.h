// DOS services as a program under a DOS protected-mode extender reaches them: INT 21h, which the
// extender passes down to DOS, the DPMI host's INT 31h, and the multiplex INT 2Fh. Declared here
// from their documentation for the stand-in that provides them on the host (the other files of
// this folder); with a real extender toolchain the backend makes the same calls through the
// toolchain's int386x-style routine.
//
// In the extender's flat model a pointer is an offset in a segment based at 0, so an operand
// such as DS:EDX is EDX alone. On the host such an offset is a host pointer, which is why the
// registers here are as wide as one.
#pragma once

#include <cstdint>

struct DosRegisters {
  uintptr_t eax = 0;
  uintptr_t ebx = 0;
  uintptr_t ecx = 0;
  uintptr_t edx = 0;
  uintptr_t esi = 0;
  uintptr_t edi = 0;
  bool carry = false;  // set by a call that failed, with the error number in AX
};

void Int21(DosRegisters& r);
void Int31(DosRegisters& r);
void Int2F(DosRegisters& r);

// --- INT 21h -------------------------------------------------------------------------------
//
// AH = 1Ah set disk transfer area        EDX = area
// AH = 2Ah get date                      -> CX year, DH month, DL day, AL weekday (0 = Sunday)
// AH = 2Ch get time                      -> CH hour, CL minute, DH second, DL hundredths
// AH = 30h get DOS version               -> AL major, AH minor
// AH = 3Ch create or truncate file       CX attributes, EDX name -> AX handle
// AH = 3Dh open existing file            AL mode (access bits 0-2, sharing bits 4-6, bit 7 no
//                                        inheritance), EDX name -> AX handle
// AH = 3Eh close                         BX handle
// AH = 3Fh read                          BX handle, ECX count, EDX buffer -> EAX bytes read
// AH = 40h write                         BX handle, ECX count, EDX bytes -> EAX bytes written;
//                                        a count of 0 cuts the file at the current position
// AH = 41h delete file                   EDX name
// AH = 42h move file pointer             AL origin (0 start, 1 current, 2 end), BX handle,
//                                        CX:DX signed offset -> DX:AX new position
// AH = 44h, AL = 0 device information    BX handle -> DX its information word (kDeviceInfo*):
//                                        for a file its drive (0 = A:) in bits 0-5
// AH = 4Bh, AL = 0 load and execute      EDX program name, EBX DosExecBlock
// AH = 4Ch terminate                     AL exit code
// AH = 4Dh get return code of the child  -> AL its exit code, AH how it ended (kEnd*)
// AH = 4Eh find first matching entry     CX attribute mask (hidden, system and directory
//                                        entries only when asked for), EDX name, wildcards
//                                        in its last part -> disk transfer area
// AH = 4Fh find next matching entry      -> the disk transfer area of the 4Eh call, which
//                                        keeps the search in its reserved bytes
// AH = 57h file date and time            AL 0 get, 1 set; BX handle; CX time, DX date as a
//                                        directory search gives them (local time)
// AH = 5Bh create new file               CX attributes, EDX name -> AX handle; error 50h when
//                                        the name exists
// AH = 5Ch is not provided; locking goes through the sharing bits of 3Dh.
// AH = 60h canonical name (truename)     ESI name, EDI 128-byte buffer -> the full name in
//                                        upper case
// AH = 62h get PSP                       -> BX its selector
// AX = 7160h, CL = 0 long-name truename   ESI name, EDI 261-byte buffer -> the full name in
//                                        upper case; error 7100h where DOS knows no long names
//
// Error numbers as DOS defines them: 2 file not found, 3 path not found, 4 too many open files,
// 5 access denied, 6 invalid handle, 8 not enough memory, 0Bh invalid format, 0Fh invalid drive,
// 12h no more files, 20h sharing violation, 50h file exists.

inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolume = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

inline constexpr uint8_t kAccessRead = 0x00;
inline constexpr uint8_t kAccessWrite = 0x01;
inline constexpr uint8_t kAccessReadWrite = 0x02;
inline constexpr uint8_t kShareCompatible = 0x00;
inline constexpr uint8_t kShareDenyAll = 0x10;
inline constexpr uint8_t kShareDenyWrite = 0x20;
inline constexpr uint8_t kShareDenyRead = 0x30;
inline constexpr uint8_t kShareDenyNone = 0x40;
inline constexpr uint8_t kNoInherit = 0x80;

// The device information word of 44h.
inline constexpr uint16_t kDeviceInfoConsoleInput = 0x0001;
inline constexpr uint16_t kDeviceInfoConsoleOutput = 0x0002;
inline constexpr uint16_t kDeviceInfoNull = 0x0004;
inline constexpr uint16_t kDeviceInfoIsDevice = 0x0080;

// How a child ended, in AH of 4Dh.
inline constexpr uint8_t kEndNormal = 0;
inline constexpr uint8_t kEndCtrlC = 1;
inline constexpr uint8_t kEndCriticalError = 2;
inline constexpr uint8_t kEndResident = 3;

#pragma pack(push, 1)

// The disk transfer area as a directory search fills it.
struct DosFindData {
  uint8_t reserved[21];  // DOS's own, for a following search
  uint8_t attribute;
  uint16_t time;  // hour:5 minute:6 second/2:5
  uint16_t date;  // (year - 1980):7 month:4 day:5
  uint32_t size;
  char name[13];  // the 8.3 name and a NUL
};
static_assert(sizeof(DosFindData) == 43, "the disk transfer area of a search is 43 bytes");

// The parameter block of 4Bh.
struct DosExecBlock {
  uint16_t environment;         // selector of the child's environment; 0 passes this program's on
  const uint8_t* command_tail;  // a length byte, at most 126 characters and a CR
  const void* fcb1;
  const void* fcb2;
};

#pragma pack(pop)

// The program segment prefix: 256 bytes.
inline constexpr int kPspSize = 256;
// A selector of the environment block: "NAME=value" strings, each ended by a zero byte, an
// empty string after the last, then a word count (1) and the program's full name.
inline constexpr int kPspEnvironment = 0x2C;
// The command tail: a length byte and up to 127 bytes, ended by a CR when there is room.
inline constexpr int kPspTailLength = 0x80;
inline constexpr int kPspTail = 0x81;

// --- INT 31h (DPMI) ------------------------------------------------------------------------
//
// AX = 0006h get segment base address     BX selector -> CX:DX base (here EDX alone)
// AX = 0203h set processor exception      BL exception number, CX:EDX handler (here EDX: a
//            handler vector               DpmiExceptionHandler)
// AX = 0500h get free memory information  EDI DpmiFreeMemory
//
// Error numbers in AX: 8021h invalid value, 8022h invalid selector.

inline constexpr uint8_t kExceptionDivide = 0x00;
inline constexpr uint8_t kExceptionOverflow = 0x04;
inline constexpr uint8_t kExceptionInvalidOpcode = 0x06;
inline constexpr uint8_t kExceptionStack = 0x0C;
inline constexpr uint8_t kExceptionGeneralProtection = 0x0D;
inline constexpr uint8_t kExceptionPageFault = 0x0E;
inline constexpr uint8_t kExceptionCoprocessor = 0x10;

// What a handler of processor exceptions receives: the faulting instruction and its stack.
struct DpmiExceptionFrame {
  uintptr_t error_code;
  uintptr_t eip;
  uint16_t cs;
  uintptr_t eflags;
  uintptr_t esp;
  uint16_t ss;
};
// A handler that returns lets the exception go on to its default action, the end of the program.
using DpmiExceptionHandler = void (*)(uint8_t exception, DpmiExceptionFrame& frame);

// Fields the host cannot tell hold 0FFFFFFFFh.
struct DpmiFreeMemory {
  uint32_t largest_free_block;  // bytes
  uint32_t max_unlocked_pages;
  uint32_t max_locked_pages;
  uint32_t linear_space_pages;
  uint32_t unlocked_pages;
  uint32_t free_pages;
  uint32_t physical_pages;
  uint32_t free_linear_pages;
  uint32_t paging_file_pages;
  uint32_t reserved[3];
};
static_assert(sizeof(DpmiFreeMemory) == 48, "DPMI free memory information is 48 bytes");

// --- INT 2Fh -------------------------------------------------------------------------------
//
// AX = 1680h release the rest of this time slice -> AL 0
