// What each platform backend supplies to the shared parts of the platform layer.
// Only files under src/platform include this.
#pragma once

#include <cstdint>

#include "platform/platform.h"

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

// Error numbers for the pending error, named after the failures they stand for.
inline constexpr int32_t kErrFileNotFound = 2;
inline constexpr int32_t kErrPathNotFound = 3;
inline constexpr int32_t kErrTooManyOpenFiles = 4;
inline constexpr int32_t kErrAccessDenied = 5;
inline constexpr int32_t kErrInvalidHandle = 6;
inline constexpr int32_t kErrDiskRead = 100;
inline constexpr int32_t kErrDiskWrite = 101;
inline constexpr int32_t kErrFileNotOpen = 103;

// Run-time error codes that the backends raise for faults and heap exhaustion.
inline constexpr int32_t kDivisionByZero = 200;
inline constexpr int32_t kStackOverflow = 202;
inline constexpr int32_t kHeapOverflow = 203;
inline constexpr int32_t kInvalidPointer = 204;
inline constexpr int32_t kFloatOverflow = 205;
inline constexpr int32_t kFloatUnderflow = 206;
inline constexpr int32_t kInvalidFloat = 207;
inline constexpr int32_t kArithmeticOverflow = 215;
inline constexpr int32_t kProtectionFault = 216;

// Raw file access. Each returns false (or kNoHandle, or -1) on failure and sets `error`.
// Every mode opens regular files only: a directory, FIFO or device is refused without being
// opened, so that nothing hangs or acts on it. The modes that write never go through a symlink
// (or any other kind of link the system has) and refuse one with kErrAccessDenied. kOpenRewrite
// sets the date to now. A missing file is kErrFileNotFound, a missing directory
// kErrPathNotFound.
Handle OpenFile(const ShortStr& name, OpenMode mode, int32_t& error);
// Bytes read, 0 at the end of the file, -1 on failure.
int ReadFile(Handle h, uint8_t* buffer, int count, int32_t& error);
bool WriteFile(Handle h, const uint8_t* bytes, int count, int32_t& error);
bool CloseFile(Handle h, int32_t& error);
// Length of the file; the position afterwards is unspecified.
bool FileLength(Handle h, int64_t& length, int32_t& error);
bool ReadAt(Handle h, int64_t offset, uint8_t* buffer, int count, int32_t& error);
bool TruncateAt(Handle h, int64_t length, int32_t& error);
bool SeekToEnd(Handle h, int32_t& error);
// Sets the file's modification date to a local date and time.
bool SetFileDate(Handle h, PackedFileTime when, int32_t& error);
// Removes a file by name; never a directory.
bool DeleteFile(const ShortStr& name, int32_t& error);

// Console output. Backends that hold it back while standard output is no terminal build on
// console_buffer.cc: they supply WriteConsoleBytes (written at once, failures dropped) and say
// whether to hold back; FlushStandardOutput writes out what is held.
void WriteConsoleBytes(const uint8_t* bytes, int count);
void HoldBackConsoleOutput(bool hold_back);
void FlushStandardOutput();

// The value of the first entry named `name` (in any ASCII letter case when any_case) in an
// environment block of NUL-ended "NAME=value" entries closed by an empty one; "" when none.
ShortStr ValueInEnvironmentBlock(const char* block, const ShortStr& name, bool any_case);

// True for the characters that separate directories in this build's paths.
bool IsPathSeparator(uint8_t c);
// True when the last part of the name, without its extension, is a device name of DOS and OS/2
// (CON, NUL, PRN, AUX, CLOCK$, COM1 to COM9, LPT1 to LPT9) or one of `more_devices`, a list ended
// by a null, whatever directory it stands in. Used by the OS2 and DPMI builds.
bool NamesDosDevice(const ShortStr& name, const char* const* more_devices);

// FindCommandProgram as the interpreters of DOS, OS/2 and Windows look: the command's first word
// (in "..." where `quotes`), their own commands, then the word as given when it has an extension
// and with each of `extensions` (a list ended by a null), in the current directory and in each
// directory of `path_list` (PATH's value: entries separated by ";") unless the word names a
// directory. A file counts when it can be opened for reading.
ProgramSearch FindDosStyleProgram(const ShortStr& command, bool quotes,
                                  const char* const* extensions, const char* path_list,
                                  ShortStr& word, ShortStr& path);

// The separator of the paths that the system itself hands out, such as the program's own path.
uint8_t SystemSeparator();

// The name of the OS object that locks the job with this full flag path: the prefix and a hash
// of the path (upper-cased first when fold_case), since such names are short.
ShortStr JobLockName(const ShortStr& prefix, const ShortStr& full_flag_path, bool fold_case);

// The failure handler given to StartRunTime; null before it.
extern FailureHandler on_failure;
// Maps a code address to the 32-bit failure address the report shows; never 0.
uint32_t FailureAddressOf(const void* code_address);

}  // namespace hatchlet::backend
