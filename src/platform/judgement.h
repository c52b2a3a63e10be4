// Judging without acting: what hatchlet-check asks of the build, the run's own tests of a flag
// file and of a command made by looking alone: nothing is run, created, written, locked or
// changed. (W32 opens an existing flag with write access and closes it at once, writing nothing:
// only that open meets a program that holds the file and shares no writing, as the run meets it.)
//
// Backend: FirstLookAtFlag (drives/drive_systems.cc for W32, OS2 and DPMI); LookAtFlagFile
// (drives/file_judgement.cc for OS2 and DPMI to build on); FindCommandProgram and
// FindInterpreter (drives/program_search.cc for W32, OS2 and DPMI); QuotedVariable and
// CommandSyntaxOk (drives/drive_systems.cc for W32, OS2 and DPMI). How the interpreter quotes is
// InterpreterQuoting (build.h) read by FirstUnsafeByte (rules/interpreter_quoting.h).
#pragma once

#include <cstdint>

#include "platform/errors.h"
#include "platform/rules/file_time.h"
#include "text/text.h"

namespace hatchlet {

// --- Flag files ----------------------------------------------------------------------------

// Where a flag stands and what stands under its name, as the run's first look and the check
// judge it, by the one call below so that they never disagree. A flag that another user could
// plant, date or replace before the run, or an entry that is not a plain file of its own, must
// never read as sent: it is "Unable to create file " + flagname.
enum class FlagPlace : uint8_t {
  kUsable,
  kDirectoryOpenToAll,      // any user may write its directory (sticky or not, as /tmp)
  kDirectoryOfAnotherUser,  // its directory belongs to a user other than root and this run's
  kNotAFile,                // a directory, FIFO, device or symlink stands under its name
  kSecondLink,              // a regular file with more than one name
};
struct FlagEntry {
  FlagPlace place = FlagPlace::kUsable;
  PackedFileTime date = kMissingFile;  // of a usable flag; kMissingFile for none
};
// The first look at a flag, judging the entry under its name without following it. Systems
// without owners of directories or second names (W32, OS2, DOS) take every place and give the
// date as FileDate does.
FlagEntry FirstLookAtFlag(const ShortStr& name);

// Why a flag file could not be held, as far as looking tells (a full disk shows only when
// writing).
enum class EmptyFileVerdict : uint8_t {
  kCanBeMade,
  kNoDirectory,           // the directory it would go in is missing, or no directory
  kDirectoryNotWritable,  // that directory takes no new file from this user
  kNotAFile,              // a directory, symlink, FIFO, device or other entry stands in its place
  kFileNotWritable,       // a regular file that this user cannot write
  kSecondLink,            // a regular file with more than one name, never used as a flag
};
// kNoLocks: the file system gives no locks at all, so none can be held, nor asked after.
// kCannotTell: a lock may stand, but the system shows one only to a process that takes a lock
// (W32's LockFileEx).
enum class FlagLockHolder : uint8_t { kNone, kRun, kReader, kUnknown, kNoLocks, kCannotTell };
struct FlagFacts {
  EmptyFileVerdict verdict = EmptyFileVerdict::kCanBeMade;
  bool exists = false;
  bool not_empty = false;
  bool others_may_read = false;  // users who may not write it may read it, and so lock it
  // W32: another program holds it open and shares no writing (a backup tool, an editor), as the
  // run's own open for writing meets it.
  bool in_use = false;
  // Its directory takes a new file from this user (where the build can tell): an existing flag
  // needs no such right, but once removed it could not be made again.
  bool directory_writable = true;
  FlagLockHolder lock = FlagLockHolder::kUnknown;  // host: F_OFD_GETLK; builds that cannot ask:
                                                   // kUnknown
  // The system's error behind the verdict, where a call of the system gave one (a directory
  // that is not there, a right that is refused); nothing where looking alone decided.
  SystemError why;
};
// What looking alone tells of a flag file.
FlagFacts LookAtFlagFile(const ShortStr& name);

// --- Commands ------------------------------------------------------------------------------

// How a runstring names, quoted, the processor's environment variable that holds a job value
// ("$HATCHLET_DESCRIPTION" in double quotes); empty in the builds that do not hand the processor
// its job's values.
ShortStr QuotedVariable(const ShortStr& name);

// Whether the build's interpreter can read the command at all, asked without running it (the
// host asks `sh -n`); `complaint` gets what the interpreter said. True where the build cannot
// ask.
bool CommandSyntaxOk(const ShortStr& command, ShortStr& complaint);

enum class ProgramSearch : uint8_t {
  kFound,
  kBuiltIn,  // the interpreter's own command
  kNotFound,
  kNotExecutable,  // found, but this user may not run it
  kNotChecked,     // the word is made at run time (a variable, a pattern), or the build cannot tell
};
// Looks for the program that the interpreter would start for the command, as it looks for it:
// `word` gets the command's first word as the interpreter reads it, `path` the file found.
ProgramSearch FindCommandProgram(const ShortStr& command, ShortStr& word, ShortStr& path);

enum class InterpreterSearch : uint8_t {
  kFound,
  kNotSet,       // the variable that names it is not set
  kNotFound,     // it names no file
  kNotAProgram,  // it names a file that the system cannot start (a text file, say)
  kNotChecked,   // the build's interpreter is no program that the environment names
};
// Looks for the command interpreter that a run starts, named as the run names it: `path` gets
// that name (COMSPEC's value, cut as the run cuts it).
InterpreterSearch FindInterpreter(ShortStr& path);

}  // namespace hatchlet
