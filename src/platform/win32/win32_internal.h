// Shared state of the Win32 backend's files.
#pragma once

#include "platform/errors.h"
#include "text/text.h"

namespace hatchlet::win32 {

// The backend takes every name, the command line, the environment and the interpreter's command
// in the OEM code page, the one their bytes are written in; the system's own file calls are set
// to it at start. UTF-16 to OEM bytes, as WideCharToMultiByte counts them: no best-fit
// look-alike stands in for a character that the code page lacks (a full-width backslash or quote
// must not become the ASCII one, which would change what a name or a command line means); such a
// character comes out as the default character and clears `whole`.
int WideToOem(const wchar_t* wide, int count, char* out, int room, bool& whole);
// NUL-ended OEM bytes to UTF-16 with its NUL; false when `room` is too small or a byte
// sequence has no character in the code page.
bool OemToWide(const char* text, wchar_t* out, int room);

// The command line in the OEM code page, in one block on the process heap that `plain` starts.
// `plain` reads as the system holds it. In `judged` each character that the code page lacks
// stands as more bytes than an argument may hold: an argument with one would read with the
// default character in its place and so name some other file, as a cut one does, and
// ArgumentFitsAt on `judged` tells so.
struct OemCommandLine {
  char* plain;
  char* judged;
};
// Both null when no memory could be had.
OemCommandLine ConvertCommandLine(const wchar_t* wide);

// True for a path that names a device, not a file, as the system reads it: a reserved name
// (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$, CONOUT$) as its last part, with any
// extension, trailing blanks or letter case; a path in the device namespace (\\.\, \\?\, \??\);
// a machine's pipes or mailslots (\\server\pipe\...). Also true for bytes that the code page
// cannot read. Opening any of them may already act on a device, so they are judged by name.
bool NamesDevice(const char* path);

// A system error number with the DOS number that the program reports for it, `fallback` where it
// knows none.
SystemError ErrorOf(uint32_t e, int32_t fallback);
// The status of a file search or a program start: nothing failed, or the system's error.
SystemError StatusOf(uint32_t e);

// Whether a refused open of a flag file for writing meets another program that holds it open
// and shares no writing (a backup tool, an editor): the job is held elsewhere, not broken.
// (flag_file.cc)
bool HeldWithoutWriteSharing(uint32_t e);

void StartConsole();
void StartFaultTrap();

}  // namespace hatchlet::win32
