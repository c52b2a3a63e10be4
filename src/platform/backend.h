// What each platform backend supplies to the code that all backends share, and what that shared
// code offers the backends in return. Only files under src/platform include this.
//
// A backend defines what the headers of platform.h and this file mark "backend", and builds on
// the sources in shared/: build_traits.cc answers from its kTraits, and console_buffer.cc serves
// the backends that hold console output back. The backends of the drive systems (W32, OS2, DPMI)
// also build on drives/ (drives/drives.h).
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/rules/command_line.h"
#include "platform/rules/path_rules.h"

namespace hatchlet::backend {

using Handle = intptr_t;
inline constexpr Handle kNoHandle = -1;

enum OpenMode : int {
  kOpenRead,       // an existing regular file, for reading; a symlink is followed
  kOpenRewrite,    // a regular file, created or cut to zero length, for writing
  kOpenAppend,     // an existing regular file, for reading and writing
  kOpenUpdate,     // an existing regular file, for writing, left as it is
  kOpenCreateNew,  // a new regular file, for writing; fails when the name exists
};

// The date a flag file made for the job's lock gets, 1980-01-01 00:00, so that it does not count
// as sent: the earliest a packed file time holds.
inline constexpr PackedFileTime kNeverSentDate = 1 << 21 | 1 << 16;

// --- What the build is (backend: kTraits) ---------------------------------------------------
// shared/build_traits.cc answers the questions of build.h, StopRequested, HeapMeterSample,
// FindSourcePosition and BuildPathStyle from it. A backend names what its build has of its own;
// the rest is what the systems with drive letters have.
struct BuildTraits {
  const char* tag;                            // for the banner
  const char* program_name = "hatchlet.exe";  // in the usage text
  const char* interpreter = "%COMSPEC%";      // the command interpreter, as a sysop names it
  // Where --help sends a reader, of both programs and of the check alone: the text manuals that
  // the zip places beside the program.
  const char* manuals = "text manuals beside the program: hatchlet.txt, hatchlet-check.txt";
  const char* check_manual = "text manual beside the program: hatchlet-check.txt";
  PathStyle paths = PathStyle::kDrive;
  CommandLineStyle command_line = CommandLineStyle::kQuotedArguments;
  QuotingStyle quoting = QuotingStyle::kWindowsCmd;
  // The interpreter's "/c" takes the first and the last quote away from a command that begins
  // with one and holds more than two (Windows' cmd.exe; SlashCStripsOuterQuotes).
  bool strips_outer_quotes = false;
  // The interpreter is started as a program image, which begins with "MZ" (Windows'
  // CreateProcess); a file of any other bytes that COMSPEC names starts no interpreter.
  bool interpreter_is_image = false;
  // The extensions of the programs that the interpreter starts, in the order it tries them, ended
  // by a null (the drive systems').
  const char* const* program_extensions = nullptr;
  // The free heap in bytes, for a build whose leak meter can only see that; null where the meter
  // counts the blocks in use.
  int32_t (*free_heap_bytes)() = nullptr;
  // Whether a stop was asked for; null in a build that takes no stop requests.
  bool (*stop_requested)() = nullptr;
};
extern const BuildTraits kTraits;

// The path rules of this build's system.
PathStyle BuildPathStyle();

// --- Raw file access (backend) --------------------------------------------------------------
// Each returns false (or kNoHandle, or -1) on failure and sets `error`, whose DOS number is one
// the program's messages know (1 to 18, 100 to 106). Every mode opens regular files only: a
// directory, FIFO or device is refused without being opened, so that nothing hangs or acts on it.
// The modes that write never go through a symlink (or any other kind of link the system has) and
// refuse one with errors::kAccessDenied. kOpenRewrite sets the date to now. A missing file is
// errors::kFileNotFound, a missing directory errors::kPathNotFound.
Handle OpenFile(const ShortStr& name, OpenMode mode, SystemError& error);
// Bytes read, 0 at the end of the file, -1 on failure.
int ReadFile(Handle h, uint8_t* buffer, int count, SystemError& error);
bool WriteFile(Handle h, const uint8_t* bytes, int count, SystemError& error);
bool CloseFile(Handle h, SystemError& error);
// Length of the file; the position afterwards is unspecified.
bool FileLength(Handle h, int64_t& length, SystemError& error);
bool ReadAt(Handle h, int64_t offset, uint8_t* buffer, int count, SystemError& error);
bool TruncateAt(Handle h, int64_t length, SystemError& error);
bool SeekToEnd(Handle h, SystemError& error);
// Sets the file's modification date to a local date and time.
bool SetFileDate(Handle h, PackedFileTime when, SystemError& error);
// Removes a file by name; never a directory.
bool DeleteFile(const ShortStr& name, SystemError& error);

// --- At the system's calls (shared: system_calls.cc) ----------------------------------------

// The longest name the backends hand to the system: a ShortStr and its terminating NUL.
using CName = char[ShortStr::kCapacity + 1];
// Copies the text with a NUL after it. False when the text holds a NUL byte, which would end the
// name early and so name something else.
bool ToCName(const ShortStr& text, CName& out);
// ToCName for the name of a file: one that holds a NUL byte names no file, and is
// errors::kFileNotFound.
bool ToFileName(const ShortStr& name, CName& path, SystemError& error);
// Writes some of the `count` bytes and returns how many, or 0 when it wrote none, with `error` set
// where the system refused.
using PartialWrite = int (*)(Handle h, const uint8_t* bytes, int count, SystemError& error);
// Writes all the bytes through `write_some`; false when it writes no more, with the system's
// refusal, or errors::kDiskWrite where it wrote nothing without one (a full disk).
bool WriteAll(Handle h, const uint8_t* bytes, int count, PartialWrite write_some,
              SystemError& error);
// `count` bytes through ReadFile, for a ReadAt that seeks and reads; a file that ends before them
// is errors::kDiskRead.
bool ReadWhole(Handle h, uint8_t* buffer, int count, SystemError& error);

// --- Console output (backend, or shared: console_buffer.cc) ---------------------------------
// A backend that holds output back while standard output is no terminal builds on
// console_buffer.cc, which defines WriteStandardOutput: the backend supplies WriteConsoleBytes
// (written at once, failures dropped) and says whether to hold back; FlushStandardOutput writes
// out what is held.
void WriteConsoleBytes(const uint8_t* bytes, int count);
void HoldBackConsoleOutput(bool hold_back);
void FlushStandardOutput();

// --- Failures (shared: run_failure.cc) -------------------------------------------------------

// The failure handler given to StartRunTime; null before it.
extern FailureHandler on_failure;
// Backend, or drives/drive_systems.cc: the 32-bit failure address that the report shows for a
// code address; never 0.
uint32_t FailureAddressOf(const void* code_address);

}  // namespace hatchlet::backend
