// Platform services: everything the program asks of the operating system.
//
// One backend per build implements this interface (posix/, win32/, os2/, dosx/); the build picks
// the backend, and no other part of the program knows which system it runs on. File operations
// never stop the program: they report through one program-wide pending error that callers clear
// before, and test after, a group of operations.
//
// Each group says what a backend defines ("backend") and what shared files define ("shared"),
// some of them from what the backend supplies through backend.h: build_traits.cc answers from
// the backend's kTraits, drive_systems.cc for the backends of W32, OS2 and DPMI.
#pragma once

#include <cstdint>

#include "text/text.h"

namespace hatchlet {

// --- Run time ------------------------------------------------------------------------------
// Backend: StartRunTime, EndProcess. Shared: RaiseRunFailure (run_failure.cc); BuildTag,
// TakesOptions, IntegerBits (build_traits.cc).

// Called when the program meets a run-time failure (a fault, heap exhaustion); it must end the
// process. It may run in a signal handler, so it allocates nothing and uses no stdio.
using FailureHandler = void (*)(int32_t error_code, uint32_t failure_address);

// Brings the run time up: standard handles, failure traps, the command line.
void StartRunTime(int argc, char** argv, FailureHandler on_failure);
// Reports a run-time failure raised by the program itself (heap exhaustion).
[[noreturn]] void RaiseRunFailure(int32_t error_code, const void* code_address);
// Writes out buffered console output and ends the process with the exit code.
[[noreturn]] void EndProcess(int32_t exit_code);

// The tag of this build in the banner ("LNX", "W32", ...).
ShortStr BuildTag();
// True in the build that takes options before its configs; the others take every argument for a
// config file.
bool TakesOptions();
// The program's name as its usage text shows it.
ShortStr ProgramName();
// The command interpreter that runs a command, as a sysop names it ("/bin/sh", "%COMSPEC%").
ShortStr InterpreterName();
// The width of this build's integers, 16 or 32: TextToInt yields the low bits of the value it
// parses, read as signed, and WeekdayOf tests them read as unsigned.
int IntegerBits();

// --- Console -------------------------------------------------------------------------------
// Backend, or console_buffer.cc over the backend's WriteConsoleBytes.

// Writes bytes to standard output; failures are dropped silently.
void WriteStandardOutput(const uint8_t* bytes, int count);

// --- Program and command line --------------------------------------------------------------
// Backend: ArgumentCount, Argument, ArgumentFits, splitting by command_line.h. Shared: the
// program's directory (path_parts.cc).

int ArgumentCount();
// Argument 0 is the full path of the program file; an index past the count gives "".
ShortStr Argument(int index);
// False when the argument was longer than 255 bytes, so that Argument gives it cut: a cut name
// names some other file and is never used.
bool ArgumentFits(int index);
ShortStr ProgramDirectory();
void CaptureProgramDirectory();
// The program's own directory with its trailing separator, or the directory the build names in
// its place (HATCHLET_PROGRAM_DIR, as a package does); empty when it is not known whole.
extern ShortStr ProgramDir;
// False when the program's own path did not fit in 255 bytes: ProgramDir is then empty and
// nothing is ever placed in it.
extern bool ProgramDirKnown;

// --- Paths ---------------------------------------------------------------------------------
// Shared: DirectoryPart, NamePart, FullPath (path_parts.cc, by the backend's path style).
// Backend: FullPathFits; ErrorCopyPath (drive_systems.cc for W32, OS2, DPMI).

// The path up to and including its last separator; empty when it has none.
ShortStr DirectoryPart(const ShortStr& path);
// The path after its last separator.
ShortStr NamePart(const ShortStr& path);
// The absolute form of a name, taken against the current directory, cut to 255 bytes.
ShortStr FullPath(const ShortStr& name);
// The same; false when the full form is longer than 255 bytes (`full` then holds it cut).
bool FullPathFits(const ShortStr& name, ShortStr& full);
// Where the error-copy file of the given name lives in this build; false when it has no place
// that can be named whole.
bool ErrorCopyPath(const ShortStr& name, ShortStr& path);

// --- File identity -------------------------------------------------------------------------
// Backend (path_identity.cc for the systems without links).

// Which file a name reaches, told by the system's own identity of it (device and inode, volume
// and file index), never by the text of its path. A name that reaches no file is told by its
// directory's identity and its last part. On a system without links the full path is the
// identity.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  ShortStr name;  // a missing file's last part; on a system without links, the full path
};
bool operator==(const FileIdentity& a, const FileIdentity& b);
// False when neither the file nor its directory can be looked at.
bool FileIdentityOf(const ShortStr& name, FileIdentity& identity);

// --- File dates ----------------------------------------------------------------------------
// Backend: FileDate. Shared: PackFileTime, UnpackFileTime (file_time.cc).

// Date in the high 16 bits, time in the low 16 bits: year-1980:7 month:4 day:5 hour:5 min:6
// sec/2:5.
using PackedFileTime = int32_t;
inline constexpr PackedFileTime kMissingFile = -1;

// Local modification date and time of the first entry matching the name, or kMissingFile.
PackedFileTime FileDate(const ShortStr& name);
PackedFileTime PackFileTime(const DateParts& d);
DateParts UnpackFileTime(PackedFileTime t);

// --- Clock ---------------------------------------------------------------------------------
// Backend.

struct ClockDate {
  int32_t year;
  int32_t month;    // 1..12
  int32_t day;      // 1..31
  int32_t weekday;  // 0 = Sunday .. 6 = Saturday
};
struct ClockTime {
  int32_t hour;
  int32_t minute;
  int32_t second;
  int32_t hundredths;
};
ClockDate ReadDate();
ClockTime ReadTime();
// The local date and time of one moment, read so that date and time belong together even when
// the clock passes midnight meanwhile.
struct ClockMoment {
  DateParts local;
  int32_t weekday;  // 0 = Sunday .. 6 = Saturday
};
ClockMoment ReadMoment();

// --- Stop requests -------------------------------------------------------------------------
// Shared (build_traits.cc).

// True once the run was asked to stop (on the host: SIGTERM, SIGHUP or SIGINT, unless they were
// ignored when the program started). A processor running then is passed the request and waited
// for; the driver stops at its next step. Builds without such requests never see one.
bool StopRequested();

// --- Environment ---------------------------------------------------------------------------
// Backend.

// The value of an environment variable; empty when it is not set.
ShortStr EnvValue(const ShortStr& name);

// --- Text files and the pending error -------------------------------------------------------
// Shared (text_file.cc, over the backend's raw file access); LineFeedEndsLine (build_traits.cc).

void ClearIoError();
bool IoOk();
int32_t IoError();

// A text file with CR LF lines. While an error is pending, reads yield "" and AtEnd is true,
// and writes write nothing.
class TextFile {
 public:
  TextFile() = default;
  ~TextFile();  // releases an open file without reporting
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Write(const ShortStr& text);
  void WriteLine(const ShortStr& text);
  // The bytes up to the next line end or end-of-file byte (26), at most 255; the rest of the
  // line and its line end are skipped. A line ends at CR, and at CR LF counted once; in builds
  // where LineFeedEndsLine() is true a lone LF ends a line too, elsewhere it is an ordinary byte.
  ShortStr ReadLine();
  // The next bytes of the current line, at most 255, so that a longer line comes in parts;
  // `line_ended` tells whether its line end (or the end of the file) followed them and was
  // taken.
  ShortStr ReadLinePart(bool& line_ended);
  // True when no byte is left or the next byte is the end-of-file byte.
  bool AtEnd();
  // Gives the open file a heap buffer of that many bytes.
  void SetBuffer(int size);
  // Skips a UTF-8 byte order mark (EF BB BF) that the bytes still to be read start with, as some
  // Windows editors write one at the start of a file.
  void SkipByteOrderMark();
  // Writes out what is buffered, so that a failed write shows in the pending error now.
  void Flush();
  // Writes out what is buffered and closes; closing a file that is not open is an error.
  void Close();

 private:
  enum class Mode : uint8_t { kClosed, kReading, kWriting };
  friend bool OpenTextFile(TextFile& file, const ShortStr& name, int mode);

  bool Fill();
  bool AtLineEnd() const;
  void TakeLineEnd();
  bool WriteBuffer();
  void Release();

  Mode mode_ = Mode::kClosed;
  intptr_t handle_ = -1;
  uint8_t* buffer_ = inline_buffer_;
  int capacity_ = sizeof inline_buffer_;
  int pos_ = 0;
  int end_ = 0;
  bool at_eof_ = false;
  uint8_t inline_buffer_[128];
};

// Whether a lone LF ends a line of a text file in this build.
bool LineFeedEndsLine();

// Only regular files are opened: a directory, FIFO or device cannot be. Reading follows a
// symlink; writing never does.
bool OpenForReading(TextFile& file, const ShortStr& name);
bool OpenForRewrite(TextFile& file, const ShortStr& name);
// Opens an existing file for writing at its end, cutting a trailing end-of-file marker off.
bool OpenForAppend(TextFile& file, const ShortStr& name);

// Creates the file, or cuts an existing regular one to zero length, and dates it `when` (local
// time). Never writes through a symlink, into a FIFO or a device.
bool CreateEmptyFile(const ShortStr& name, PackedFileTime when);

// --- Flag files and the job's lock ----------------------------------------------------------
// Backend: HoldFlagFile, HeldFlagDate, DateHeldFlag, ReleaseHeldFlag, LookAtFlagFile.
//
// The flag file of a job about to be sent is its lock: it is opened for writing, or made, and
// held under a write lock from the second sent-today test to the end of the job, so that
// overlapping runs never send a job twice. Only those who may write the flag file can take a
// write lock, and they can date it anyway; a read lock, which any reader may take, is never a
// run's. Nothing waits. The lock goes with the process, however it ends (on the host with the
// last process that has the file open: the processor is handed it). One flag file is held at a
// time.
//
// A flag file is never emptied, never written through a symlink, never a FIFO, a device or a
// regular file with a second name (a hard link), and it is dated through the handle that holds
// it, so no directory is written after the processor has run.

// The flag file of the job about to be sent, opened or made and held under a write lock.
enum class FlagHold : uint8_t {
  kHeld,          // held under this run's write lock
  kHeldUnlocked,  // held, but a reader's read lock stands: the job goes on without the lock
                  // (the caller prints the "Warning: " + full path + " is locked by a process
                  // that is not a run")
  kHeldByRun,     // another run holds the write lock: the job is skipped
  kCannotBeMade,  // "Unable to create file " + flagname
};
// Lets go of a file held before. A missing flag file is made for the lock, empty and dated
// 1980-01-01 00:00 local time, so that it does not count as sent, and never seen under its name
// dated otherwise (where the file system allows it); mode 0660 as the umask allows.
FlagHold HoldFlagFile(const ShortStr& flagname);
// The held file's date, for the second sent-today test; kMissingFile when none is held.
PackedFileTime HeldFlagDate();
// Dates the held file with `when` through its handle (never emptied; a flag this run does not
// own is dated with the current time) and lets it go; false when the date could not be set. A
// flag that users who may not write it may read loses that right: their read lock would switch
// the job's exclusion off.
bool DateHeldFlag(PackedFileTime when);
// Lets the held file go without dating it; a file this run made for the lock is removed again
// while it is still the file this run made. The end of the process does the same.
void ReleaseHeldFlag();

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
// What looking alone tells of a flag file, for hatchlet-check: nothing is opened for writing,
// locked or changed.
enum class FlagLockHolder : uint8_t { kNone, kRun, kReader, kUnknown };
struct FlagFacts {
  EmptyFileVerdict verdict = EmptyFileVerdict::kCanBeMade;
  bool exists = false;
  bool not_empty = false;
  bool others_may_read = false;  // users who may not write it may read it, and so lock it
  // Its directory takes a new file from this user (where the build can tell): an existing flag
  // needs no such right, but once removed it could not be made again.
  bool directory_writable = true;
  FlagLockHolder lock = FlagLockHolder::kUnknown;  // host: F_OFD_GETLK; builds that cannot ask:
                                                   // kUnknown
};
FlagFacts LookAtFlagFile(const ShortStr& name);

// --- Child programs ------------------------------------------------------------------------
// Backend: RunCommandInterpreter, ChildExitCode; MaxCommandLength, HowProcessorStarts
// (drive_systems.cc for W32, OS2, DPMI). Shared: PlatformStatus (system_calls.cc), which the
// backend sets.

// The longest command the build's interpreter receives whole.
int MaxCommandLength();
// The job's values, each under the name of its variable, which the host build puts in the
// processor's environment (HATCHLET_DESCRIPTION, ...), so that a runstring can quote them where a
// macro would hand them to the shell raw; a value that holds a NUL byte, which the environment
// cannot carry whole, keeps the processor from starting. The other builds hand the processor
// their environment as it is.
struct ProcessorVariable {
  const char* name = nullptr;
  ShortStr value;
};
struct ProcessorValues {
  static constexpr int kMost = 8;
  ProcessorVariable variables[kMost];
  int count = 0;
};
enum class ProcessorStart : uint8_t { kInterpreter, kDirect };
// How the build starts this expanded command: through its command interpreter, or directly.
// The host build starts a command directly when /bin/sh would read nothing in it but words
// (plain_command.h), and then as the shell would start it; the other builds always use their
// interpreter.
ProcessorStart HowProcessorStarts(const ShortStr& command);
// Runs the command as HowProcessorStarts says, with its standard output discarded, and waits for
// it to end. A stop request that came before it starts keeps it from starting.
void RunCommandInterpreter(const ShortStr& command, const ProcessorValues& job = {});
// The exit code of the last child; non-zero when it failed, ended abnormally or never started.
int32_t ChildExitCode();
// 0, or the system's error number from the last file search or program start.
extern int32_t PlatformStatus;

// --- Judging without acting ----------------------------------------------------------------
// What hatchlet-check asks of the build: the run's own tests of a command, made by looking alone,
// without running anything (LookAtFlagFile above does the same for a flag file).
// Backend: FindCommandProgram; QuotedVariable and CommandSyntaxOk (drive_systems.cc for W32, OS2,
// DPMI). Shared: InterpreterQuoting (build_traits.cc), FirstUnsafeByte (interpreter_quoting.cc).

// How the build's command interpreter reads quotes and special characters.
enum class QuotingStyle : uint8_t {
  kPosixShell,  // sh: '...' holds anything but "'"; "..." holds all but $ ` \ "; \ escapes
  kWindowsCmd,  // cmd.exe: "..." holds all but % & "; ^ escapes outside quotes
  kDosCommand,  // COMMAND.COM: no quotes at all
};
QuotingStyle InterpreterQuoting();
// Where a byte of a command stands for the interpreter.
enum class QuoteContext : uint8_t { kUnquoted, kSingleQuotes, kDoubleQuotes };
// Reads the command as an interpreter of that style does and returns the position of the first
// byte with origin[position - 1] == from that it takes for more than text (a blank that splits
// words counts), with its context; 0 when there is none. `origin` holds one mark per byte.
int FirstUnsafeByte(QuotingStyle style, const ShortStr& command, const uint8_t* origin,
                    uint8_t from, QuoteContext& context);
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

// --- Heap and failure positions -------------------------------------------------------------
// Shared: HeapInUse (allocation_wrapper.cc); HeapMeterSample, FindSourcePosition
// (build_traits.cc).

// Bytes in heap blocks that the program holds, each block counted by the build's block rule.
int32_t HeapInUse();
// The leak meter's sample, which grows as the program takes heap memory: HeapInUse in builds
// that count their blocks; in a build that can only see its free heap, the free heap bytes
// negated, so that the difference of two samples reads the same way in every build.
int32_t HeapMeterSample();
// The source file and line of a failure address, where the build knows them.
bool FindSourcePosition(uint32_t address, ShortStr& file, int32_t& line);

}  // namespace hatchlet
