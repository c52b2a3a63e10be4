// What each platform backend supplies to the shared parts of the platform layer, and the shared
// pieces that backends build on. Only files under src/platform include this.
//
// A backend defines the declarations that platform.h and this file mark "backend". Beside the
// sources that every build shares, the backend of a system builds on build_traits.cc, which
// answers from its kTraits, and as it needs on console_buffer.cc and environment_block.cc; the
// backends of the drive systems also on drive_systems.cc, dos_device_names.cc and
// dos_program_search.cc.
#pragma once

#include <cstdint>

#include "platform/rules/command_line.h"
#include "platform/rules/path_rules.h"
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

// The date a flag file made for the job's lock gets, 1980-01-01 00:00, so that it does not count
// as sent: the earliest a packed file time holds.
inline constexpr PackedFileTime kNeverSentDate = 1 << 21 | 1 << 16;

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

// --- What the build is (backend: kTraits) ---------------------------------------------------
// build_traits.cc answers BuildTag, TakesOptions, IntegerBits, LineFeedEndsLine, StopRequested,
// HeapMeterSample, InterpreterQuoting, FindSourcePosition and BuildPathStyle from it. A backend
// names what its build has of its own; the rest is what the systems with drive letters have.
struct BuildTraits {
  const char* tag;                            // for the banner
  const char* program_name = "hatchlet.exe";  // in the usage text
  const char* interpreter = "%COMSPEC%";      // the command interpreter, as a sysop names it
  int integer_bits = 32;
  bool takes_options = false;
  bool line_feed_ends_line = false;
  PathStyle paths = PathStyle::kDrive;
  CommandLineStyle command_line = CommandLineStyle::kQuotedArguments;
  QuotingStyle quoting = QuotingStyle::kWindowsCmd;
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
// Each returns false (or kNoHandle, or -1) on failure and sets `error`. Every mode opens regular
// files only: a directory, FIFO or device is refused without being opened, so that nothing hangs
// or acts on it. The modes that write never go through a symlink (or any other kind of link the
// system has) and refuse one with kErrAccessDenied. kOpenRewrite sets the date to now. A missing
// file is kErrFileNotFound, a missing directory kErrPathNotFound.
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

// --- At the system's calls (shared: system_calls.cc) ----------------------------------------

// The longest name the backends hand to the system: a ShortStr and its terminating NUL.
using CName = char[ShortStr::kCapacity + 1];
// Copies the text with a NUL after it. False when the text holds a NUL byte, which would end the
// name early and so name something else.
bool ToCName(const ShortStr& text, CName& out);
// `count` bytes through ReadFile, for a ReadAt that seeks and reads; a file that ends before them
// is kErrDiskRead.
bool ReadWhole(Handle h, uint8_t* buffer, int count, int32_t& error);

// --- Console output (backend, or console_buffer.cc) -----------------------------------------
// A backend that holds output back while standard output is no terminal builds on
// console_buffer.cc, which defines WriteStandardOutput: the backend supplies WriteConsoleBytes
// (written at once, failures dropped) and says whether to hold back; FlushStandardOutput writes
// out what is held.
void WriteConsoleBytes(const uint8_t* bytes, int count);
void HoldBackConsoleOutput(bool hold_back);
void FlushStandardOutput();

// --- Environment blocks (shared: environment_block.cc) --------------------------------------

// The value of the first entry named `name` (in any ASCII letter case when any_case) in an
// environment block of NUL-ended "NAME=value" entries closed by an empty one, the form in which
// Windows, OS/2 and DOS hand the environment over; "" when none.
ShortStr ValueInEnvironmentBlock(const char* block, const ShortStr& name, bool any_case);

// --- The drive systems: W32, OS2, DPMI ------------------------------------------------------
// drive_systems.cc defines for them ErrorCopyPath (the root of the program's drive),
// FailureAddressOf (the low 32 bits), QuotedVariable (none: no processor gets its job's values),
// MaxCommandLength (from the backend's kLongestInterpreterTail) and HowProcessorStarts (always
// through the interpreter).

// Backend: the most bytes of command tail that the interpreter gets.
extern const int kLongestInterpreterTail;
// The tail that runs the command through the interpreter with its output sent to NUL, "/c " +
// command + " >NUL", cut to kLongestInterpreterTail.
ShortStr InterpreterTail(const ShortStr& command);

// The directory that a directory search is asked about for a new file of that name: the name's
// directory part without its trailing separator. False for the current directory and a drive's
// root ("\", "C:", "C:\"), which no search finds and which are always there.
bool DirectoryToSearch(const ShortStr& name, ShortStr& directory);

// drive_flag_file.cc: HoldFlagFile and its kin for OS2 and DPMI, over the raw file access and
// these (backend). The date of an open file:
bool FileDateOf(Handle h, PackedFileTime& when, int32_t& error);
// Takes the write lock of the whole open flag file without waiting; kNoLock where the system has
// none to give.
enum class FlagLock : uint8_t { kLocked, kByReader, kByRun, kNoLock };
FlagLock LockFlagFile(Handle h, const ShortStr& name);
void UnlockFlagFile(Handle h);

// dos_device_names.cc: true when the last part of the name, without its extension, is a device
// name of DOS and OS/2 (CON, NUL, PRN, AUX, CLOCK$, COM1 to COM9, LPT1 to LPT9) or one of
// `more_devices`, a list ended by a null, whatever directory it stands in.
bool NamesDosDevice(const ShortStr& name, const char* const* more_devices);

// dos_program_search.cc: FindCommandProgram as the interpreters of DOS, OS/2 and Windows look:
// the command's first word (in "..." where `quotes`), their own commands, then the word as given
// when it has an extension and with each of `extensions` (a list ended by a null), in the current
// directory and in each directory of `path_list` (PATH's value: entries separated by ";") unless
// the word names a directory. A file counts when it can be opened for reading.
ProgramSearch FindDosStyleProgram(const ShortStr& command, bool quotes,
                                  const char* const* extensions, const char* path_list,
                                  ShortStr& word, ShortStr& path);
// The same along the PATH that EnvValue gives.
ProgramSearch FindDosStyleProgram(const ShortStr& command, bool quotes,
                                  const char* const* extensions, ShortStr& word, ShortStr& path);

// --- Failures (shared: run_failure.cc) -------------------------------------------------------

// The failure handler given to StartRunTime; null before it.
extern FailureHandler on_failure;
// Backend, or drive_systems.cc: the 32-bit failure address that the report shows for a code
// address; never 0.
uint32_t FailureAddressOf(const void* code_address);

}  // namespace hatchlet::backend
