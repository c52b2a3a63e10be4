// Running the real program as a user would: a private directory with the program in it, real
// config files, flag files dated by their times, and a stand-in fileecho processor that records
// what it was asked to do.
//
// A build profile says what differs between builds: the banner tag, how the program is started
// (directly, or under wine), how paths look to it, and how a runstring calls the processor.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace e2e {

struct Profile {
  std::string name;                   // "host", "w32", "os2" or "dpmi"
  std::string tag;                    // banner tag
  std::string exe;                    // the program on this machine
  std::vector<std::string> launcher;  // put in front of the program, e.g. {"wine"}
  char separator = '/';               // between directories, as the program writes paths
  bool drive_letters = false;         // paths carry "Z:"-style drives
  // False under a sanitizer or a wrapper such as valgrind (HATCHLET_E2E_WRAPPER), where faults,
  // resource limits and signals do not reach the program as they would alone.
  bool native = true;
  // Started through HATCHLET_E2E_WRAPPER: signals sent to the program go to the wrapper first.
  bool wrapped = false;
};

// The profile chosen by HATCHLET_E2E_PROFILE and HATCHLET_E2E_EXE, else the host build.
const Profile& CurrentProfile();

struct Limits {
  long stack_bytes = 0;          // RLIMIT_STACK, 0 to keep
  long address_space_bytes = 0;  // RLIMIT_AS, 0 to keep
  long data_bytes = 0;           // RLIMIT_DATA (heap and private mappings), 0 to keep
  long open_files = 0;           // RLIMIT_NOFILE, 0 to keep
  long processes = 0;            // RLIMIT_NPROC, 0 to keep (root ignores it)
  long file_size = 0;            // RLIMIT_FSIZE, 0 to keep
};

struct RunOptions {
  std::vector<std::string> args;
  Limits limits;
  bool close_stdout = false;         // start with standard output closed
  bool close_stdin = false;          // start with standard input closed
  bool close_stderr = false;         // start with standard error closed
  std::string stdout_file;           // send standard output to this file instead of the pipe
  std::string stderr_file;           // send standard error to this file, made anew
  int read_delay_ms = 0;             // let the output pipe fill up before reading it
  bool unprivileged = false;         // when run by root, run the program as nobody instead
  int read_bytes_then_close = -1;    // read this many bytes of output, then close the pipe
  std::vector<std::string> env;      // VAR=VALUE entries added to the program's environment
  std::vector<int> ignored_signals;  // ignored when the program starts, as nohup leaves SIGHUP
  bool nonblocking_stdout = false;   // the program's standard output has O_NONBLOCK set
  std::string work_dir;              // the current directory, relative to the sandbox
  std::string program;               // the program's path relative to the sandbox, if not bin/
};

// The user that a run with these options takes when the tests run as root (`unprivileged`).
int UnprivilegedUserOf(const RunOptions& options);
// Gives a directory of the sandbox to that user, when the tests run as root, as a user's own
// flag directory is: a run never uses a flag where any user may write.
void GiveToUnprivilegedUser(const std::string& host_path, const RunOptions& options);

struct RunResult {
  std::string out;     // everything written to standard output
  int exit_code = -1;  // -1 when killed by a signal
  int signal = 0;
};

// A program started by Sandbox::Start and not yet waited for.
struct Running {
  int pid = -1;     // also its process group
  int out_fd = -1;  // read end of its standard output
  int read_limit = -1;
  int read_delay_ms = 0;
};

// A temporary directory holding a copy of the program in bin/, removed with everything in it.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // Puts another program of the build beside the program in bin/, as an install does; returns
  // its path relative to the sandbox, for RunOptions.program.
  std::string PlaceProgram(const std::string& exe) const;

  // This machine's path of a file in the sandbox.
  std::string HostPath(const std::string& relative) const;
  // Under wine, makes the sandbox a drive of its own (a letter in WINEPREFIX's dosdevices),
  // so that the program finds itself on that drive and its drive's root is the sandbox.
  // Tests of a profile take turns, so one letter serves them all.
  void MapDrive(char letter);
  // The same path as the program sees it, with its separators; "" gives the sandbox itself,
  // with a trailing separator.
  std::string ProgramPath(const std::string& relative) const;
  // The program's own directory, with a trailing separator.
  std::string ProgramDir() const { return ProgramPath("bin") + std::string(1, sep()); }

  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  void MakeDir(const std::string& relative) const;
  // Sets the modification time to noon, local time, `days_ago` days before today.
  void SetAgeDays(const std::string& relative, int days_ago) const;
  bool DatedToday(const std::string& relative) const;

  // Writes the stand-in processor: it appends its arguments as one line to proc.log and ends
  // with exit_code. Returns how a runstring calls it.
  std::string WriteProcessor(int exit_code, const std::string& extra_shell = "") const;
  // What the processor recorded, a line per call, each ended by LF alone.
  std::string ProcessorLog() const;

  // Runs the program in the sandbox (the current directory is the sandbox).
  RunResult Run(const RunOptions& options) const;
  RunResult Run(const std::vector<std::string>& args) const;
  // Starts it in a process group of its own, for runs that overlap; Wait collects it.
  Running Start(const RunOptions& options) const;
  static RunResult Wait(Running& running);
  // True while the started program has not ended; it is not collected.
  static bool StillRunning(const Running& running);

  // Replaces {D} (sandbox path as the program sees it, trailing separator), {DU} (the same,
  // upper-cased: diagnostics show it so), {P} (the program directory), {S} (separator),
  // {BANNER}, {USAGE} (the usage line), {PROC}, and today-relative schedule words {TODAY_WD},
  // {OTHER_WD}, {TODAY_MD}, {OTHER_MD}.
  std::string Expand(const std::string& text) const;
  void SetProcessorCall(const std::string& call) { processor_call_ = call; }

 private:
  char sep() const;
  std::string root_;
  std::string processor_call_;
  std::string mapped_drive_;  // the dosdevices entry to remove again
};

// In a child about to start a run: the signals a run meets get their default actions, as cron
// gives them, whatever started the tests (a suite started in a shell's background or by nohup
// would hand INT, QUIT or HUP on ignored, and a run keeps ignored what it was given so).
void DefaultSignalsForRun();

// The lines of a program's output, each without its CR LF or LF.
std::vector<std::string> SplitLines(const std::string& out);
// A run's output from each "  parsing config " line on, one piece per config it handled.
std::vector<std::string> ConfigSegments(const std::string& out);
// Lines joined with CR LF after each.
std::string Lines(const std::vector<std::string>& lines);

// Today's weekday short name and day of month, and ones that are not today.
std::string TodayWeekday();
std::string OtherWeekday();
int TodayDayOfMonth();
int OtherDayOfMonth();

}  // namespace e2e
