// What the backends of the drive systems (W32, OS2 and DPMI: drive letters, "\" between
// directories, a COMMAND-style interpreter) share, and what those backends supply for it.
//
// drive_systems.cc defines for all three ErrorCopyPath (the root of the program's drive),
// FirstLookAtFlag (the date alone), FailureAddressOf (the low 32 bits), QuotedVariable (none: no
// processor gets its job's values), CommandSyntaxOk (nothing to ask), MaxCommandLength (from the
// backend's kLongestInterpreterTail) and HowProcessorStarts (always through the interpreter);
// environment_block.cc and program_search.cc serve all three as well. flag_file.cc,
// file_judgement.cc, device_names.cc, path_identity.cc, system_reason.cc, search_path.cc and
// console.cc serve OS2 and DPMI, whose systems tell files by directory searches, keep no second
// names, speak in DOS's error numbers and write standard output unbuffered; W32 has its own.
#pragma once

#include <cstdint>

#include "platform/backend.h"

namespace hatchlet::backend {

// Backend: the most bytes of command tail that the interpreter gets, and of the interpreter's
// path (COMSPEC is cut to it).
extern const int kLongestInterpreterTail;
extern const int kLongestInterpreterPath;
// The tail that runs the command through the interpreter with its output sent to NUL, "/c " +
// command + " >NUL", cut to kLongestInterpreterTail.
ShortStr InterpreterTail(const ShortStr& command);

// The interpreter and its tail for a command, as the system takes them.
struct InterpreterCall {
  CName program;  // COMSPEC, cut to the longest path that the system takes
  CName tail;     // InterpreterTail(command)
};
// False when either holds a NUL byte, where the system would take it to end.
bool PrepareInterpreterCall(const ShortStr& command, int longest_path, InterpreterCall& call);

// Backend: a PartialWrite on a handle of the system, for files and the console alike.
int WriteToHandle(Handle h, const uint8_t* bytes, int count, SystemError& error);

// Whether a directory search that gave no (further) entry ended with the system's error
// `system_error` for want of one: no more files, no such file, or no such directory. All three
// systems number these as DOS does; any other end is a failure of the search.
bool SearchFoundNothing(int32_t system_error);

// The directory that a directory search is asked about for a new file of that name: the name's
// directory part without its trailing separator. False for the current directory and a drive's
// root ("\", "C:", "C:\"), which no search finds and which are always there.
bool DirectoryToSearch(const ShortStr& name, ShortStr& directory);

// environment_block.cc: the value of the first entry named `name` (in any ASCII letter case when
// any_case) in an environment block of NUL-ended "NAME=value" entries closed by an empty one, the
// form in which Windows, OS/2 and DOS hand the environment over; "" when none.
ShortStr ValueInEnvironmentBlock(const char* block, const ShortStr& name, bool any_case);

// program_search.cc: FindInterpreter, COMSPEC cut to kLongestInterpreterPath and looked for as
// a file that can be opened for reading (and that begins as a program image, where the build's
// interpreter is started as one); FindCommandProgram as the interpreters of DOS, OS/2 and
// Windows look: the command's first word (in "..." unless the build's quoting is COMMAND.COM's),
// their own commands, then the word as given when it has an extension and with each of
// kTraits.program_extensions, in the current directory and in each directory of SearchPathList()
// unless the word names a directory. A file counts when it can be opened for reading. Over this
// (backend; search_path.cc for OS2 and DPMI): PATH's value, entries separated by ";".
const char* SearchPathList();
ProgramSearch FindDosStyleProgram(const ShortStr& command, bool quotes,
                                  const char* const* extensions, const char* path_list,
                                  ShortStr& word, ShortStr& path);

// flag_file.cc: HoldFlagFile and its kin for OS2 and DPMI, over the raw file access and these
// (backend). The date of an open file:
bool FileDateOf(Handle h, PackedFileTime& when, SystemError& error);
// Takes the write lock of the whole open flag file without waiting: kNoLock where the file
// system gives none, kNotNeeded in a system that runs one program at a time (DOS).
enum class FlagLock : uint8_t { kLocked, kByReader, kByRun, kNoLock, kNotNeeded };
FlagLock LockFlagFile(Handle h, const ShortStr& name);
void UnlockFlagFile(Handle h);

// file_judgement.cc: LookAtFlagFile for OS2 and DPMI, whose systems tell a file by directory
// searches alone; a name that `more_devices` or DOS's devices name is no file. Over this
// (backend): the first entry of any kind that the name matches, false with the search's error
// (its `system` the system's own number) when none does.
FlagFacts JudgeFlagBySearch(const ShortStr& name, const char* const* more_devices);
struct DirectoryEntry {
  bool directory = false;
  bool read_only = false;
  uint32_t size = 0;
};
bool FindDirectoryEntry(const ShortStr& name, DirectoryEntry& entry, SystemError& error);

// device_names.cc: true when the last part of the name, without its extension, is a device name
// of DOS and OS/2 (CON, NUL, PRN, AUX, CLOCK$, COM1 to COM9, LPT1 to LPT9) or one of
// `more_devices`, a list ended by a null, whatever directory it stands in.
bool NamesDosDevice(const ShortStr& name, const char* const* more_devices);

}  // namespace hatchlet::backend
