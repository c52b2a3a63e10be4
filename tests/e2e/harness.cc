/*
 * Runs the program under test in throwaway directories and collects its output and its exit code
 * or ending signal. A profile, read once from the environment, settles which executable starts,
 * what goes before it on the command line and how paths are spelled. A Sandbox holds its own
 * placed program, writes files for it and expands placeholders into the text that profile prints.
 * Run is Start, which forks and sets up the child as the options ask, followed by Wait, which
 * drains the pipe and reaps the child; whoever calls Start directly must call Wait as well.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace e2e {
namespace fs = std::filesystem;

namespace {

const char* kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr int kRunTimeoutSeconds = 120;

// Reads the clock at each call, so two calls on either side of midnight give different days.
struct tm LocalToday() {
  time_t now = time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  return t;
}

// The search resumes behind the inserted text, so a replacement that contains `from` cannot loop.
// `from` must not be empty, as it would match at every position without end.
void ReplaceEvery(std::string& s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) {
    s.replace(p, from.size(), to);
  }
}

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return s;
}

// For the profile name and the executable only an unset variable gives the default; an empty one
// is taken as it stands. For the launcher and the wrapper an empty value counts as unset.
Profile MakeProfile() {
  Profile p;
  const char* name = getenv("HATCHLET_E2E_PROFILE");
  const char* exe = getenv("HATCHLET_E2E_EXE");
  p.name = name != nullptr ? name : "host";
  p.exe = exe != nullptr ? exe : HATCHLET_EXE;
  if (p.name == "w32") {
    p.tag = "W32";
    const char* launcher = getenv("HATCHLET_E2E_LAUNCHER");
    p.launcher = {launcher != nullptr && *launcher ? launcher : "wine"};
    p.separator = '\\';
    p.drive_letters = true;
  } else if (p.name == "os2" || p.name == "dpmi") {
    // Host programs over stand-ins of their systems, which show the host as drive Z:.
    p.tag = p.name == "os2" ? "OS2" : "DPMI";
    p.separator = '\\';
    p.drive_letters = true;
  } else {
    p.tag = "LNX";
  }
  // The wrapper is split at white space, without any quoting, and goes before the launcher: "a b"
  // with wine starts as a, b, wine, program.
  if (const char* wrapper = getenv("HATCHLET_E2E_WRAPPER"); wrapper != nullptr && *wrapper) {
    std::istringstream words(wrapper);
    std::vector<std::string> prefix;
    for (std::string w; words >> w;) prefix.push_back(w);
    p.launcher.insert(p.launcher.begin(), prefix.begin(), prefix.end());
    p.native = false;
    p.wrapped = true;
  }
  if (HATCHLET_SANITIZED) p.native = false;
  return p;
}

}  // namespace

// HATCHLET_E2E_SETTINGS names a file of VAR=VALUE lines, put into the environment first.
static void LoadSettings() {
  const char* path = getenv("HATCHLET_E2E_SETTINGS");
  if (path == nullptr || *path == '\0') return;
  std::ifstream in(path);
  if (!in) ADD_FAILURE() << "cannot read " << path;
  for (std::string line; std::getline(in, line);) {
    // Splits at the first '=', so a value may hold more of them; a line without one is skipped.
    // The last argument lets the file override variables that are already set.
    size_t eq = line.find('=');
    if (eq != std::string::npos) setenv(line.substr(0, eq).c_str(), line.c_str() + eq + 1, 1);
  }
}

const Profile& CurrentProfile() {
  // The comma puts the settings into the environment before MakeProfile reads it. The static does
  // this once, so later changes to the environment leave the profile alone.
  static const Profile profile = (LoadSettings(), MakeProfile());
  return profile;
}

// Ignored signals stay ignored across exec, so without this a test runner started with SIGHUP
// ignored would pass that on to the program.
void DefaultSignalsForRun() {
  for (int signo : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM}) signal(signo, SIG_DFL);
}

// Drops one CR before each LF and keeps empty lines. "a\r\n\r\nb" gives "a", "" and "b": an
// unfinished last line counts, but a final line end adds no empty entry.
std::vector<std::string> SplitLines(const std::string& out) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : out) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Each segment runs from its mark up to the next one or the end; text before the first mark, such
// as the banner, belongs to none.
std::vector<std::string> ConfigSegments(const std::string& out) {
  std::vector<std::string> segments;
  const std::string mark = "  parsing config ";
  for (size_t p = out.find(mark); p != std::string::npos;) {
    size_t q = out.find(mark, p + mark.size());
    segments.push_back(out.substr(p, q == std::string::npos ? std::string::npos : q - p));
    p = q;
  }
  return segments;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

std::string TodayWeekday() { return kDayNames[LocalToday().tm_wday]; }
// A shift of 3 modulo 7 can never land on today: Friday, 5, gives 8 % 7 = 1, Monday.
std::string OtherWeekday() { return kDayNames[(LocalToday().tm_wday + 3) % 7]; }
int TodayDayOfMonth() { return LocalToday().tm_mday; }
// Stays within 1 to 28, days that every month has, and always differs from today: 27 gives 28, 28
// gives 1 and 31 gives 4.
int OtherDayOfMonth() { return TodayDayOfMonth() % 28 + 1; }

Sandbox::Sandbox() {
  std::string pattern = (fs::temp_directory_path() / "hatchlet-e2e-XXXXXX").string();
  // mkdtemp writes the final name into its argument, so it needs a writable buffer with its own
  // terminator.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    return;
  }
  root_ = buf.data();
  chmod(root_.c_str(), 0755);  // tests may run the program as another user
  const Profile& p = CurrentProfile();
  fs::create_directory(root_ + "/bin");
  // The program's own directory is where flag files without a directory and the error copy go,
  // so each sandbox has a program of its own.
  fs::path target = fs::path(root_) / "bin" / fs::path(p.exe).filename();
  std::error_code ec;
  // A link fails across file systems, hence the copy. A linked program shares its inode with the
  // original, so changing its bytes or mode here changes both.
  fs::create_hard_link(p.exe, target, ec);
  if (ec) fs::copy_file(p.exe, target, ec);
  if (ec) ADD_FAILURE() << "cannot place the program in the sandbox: " << ec.message();
  processor_call_ = WriteProcessor(0);
}

Sandbox::~Sandbox() {
  if (!mapped_drive_.empty()) unlink(mapped_drive_.c_str());
  // Empty when the constructor could not make the directory.
  if (root_.empty()) return;
  // Read-only directories left by a test must not keep their files.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(root_, ec);
}

// Returns the path in the form RunOptions::program takes, relative to the sandbox. Placing the
// same file name twice is reported as a failure, since neither the link nor the copy replaces an
// existing file.
std::string Sandbox::PlaceProgram(const std::string& exe) const {
  std::string relative = "bin/" + fs::path(exe).filename().string();
  std::error_code ec;
  fs::create_hard_link(exe, HostPath(relative), ec);
  if (ec) fs::copy_file(exe, HostPath(relative), ec);
  if (ec) ADD_FAILURE() << "cannot place " << exe << " in the sandbox: " << ec.message();
  return relative;
}

void Sandbox::MapDrive(char letter) {
  const char* prefix = getenv("WINEPREFIX");
  ASSERT_NE(prefix, nullptr) << "WINEPREFIX names the wine prefix in use";
  std::string entry = std::string(prefix) + "/dosdevices/" + letter + ":";
  // symlink fails on a name that exists, so an earlier mapping of the letter goes first. The
  // prefix outlives the sandbox, which is why the destructor removes the entry.
  unlink(entry.c_str());
  ASSERT_EQ(symlink(root_.c_str(), entry.c_str()), 0) << entry;
  mapped_drive_ = entry;
}

char Sandbox::sep() const { return CurrentProfile().separator; }

std::string Sandbox::HostPath(const std::string& relative) const {
  return relative.empty() ? root_ + "/" : root_ + "/" + relative;
}

// With drive letters, /tmp/x/a.cfg becomes Z:\tmp\x\a.cfg.
std::string Sandbox::ProgramPath(const std::string& relative) const {
  std::string path = HostPath(relative);
  if (CurrentProfile().drive_letters) {
    ReplaceEvery(path, "/", "\\");
    path = "Z:" + path;
  }
  return path;
}

void Sandbox::Write(const std::string& relative, const std::string& bytes) const {
  fs::path path = HostPath(relative);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A missing file reads as empty, so a log that was never written looks like one without entries.
std::string Sandbox::Read(const std::string& relative) const {
  std::ifstream in(HostPath(relative), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Looks at the entry itself, so a dangling symlink exists too.
bool Sandbox::Exists(const std::string& relative) const {
  struct stat st {};
  return lstat(HostPath(relative).c_str(), &st) == 0;
}

void Sandbox::MakeDir(const std::string& relative) const {
  fs::create_directories(HostPath(relative));
}

void Sandbox::SetAgeDays(const std::string& relative, int days_ago) const {
  struct tm t = LocalToday();
  // May go to zero or below; mktime carries it into the month before, so day 2 less 3 is the last
  // day but one of that month. Noon keeps the date clear of clock changes around midnight.
  t.tm_mday -= days_ago;
  t.tm_hour = 12;
  t.tm_min = t.tm_sec = 0;
  t.tm_isdst = -1;
  struct timespec times[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, HostPath(relative).c_str(), times, 0), 0) << relative;
}

bool Sandbox::DatedToday(const std::string& relative) const {
  struct stat st {};
  if (stat(HostPath(relative).c_str(), &st) != 0) return false;
  struct tm file {};
  localtime_r(&st.st_mtime, &file);
  struct tm today = LocalToday();
  // The day of the year alone would also match the same day of another year.
  return file.tm_year == today.tm_year && file.tm_yday == today.tm_yday;
}

// The call is logged before `extra_shell` runs, so it counts even if that part exits early.
// `extra_shell` must end its own last line, because the exit command follows directly. A later
// call replaces the script, while the log keeps growing.
std::string Sandbox::WriteProcessor(int exit_code, const std::string& extra_shell) const {
  if (CurrentProfile().name == "w32") {
    // The redirection goes first, so that an argument ending in a digit is not taken for one.
    Write("proc.cmd", "@>>\"" + ProgramPath("proc.log") + "\" echo %*\r\n" + extra_shell +
                          "@exit /b " + std::to_string(exit_code) + "\r\n");
    return ProgramPath("proc.cmd");
  }
  Write("proc.sh", "printf '%s\\n' \"$*\" >> '" + HostPath("proc.log") + "'\n" + extra_shell +
                       "exit " + std::to_string(exit_code) + "\n");
  // The stand-ins' interpreter starts it in the sandbox, the current directory; the short call
  // leaves room in the DPMI build's command tail of 126 bytes.
  if (CurrentProfile().name == "os2" || CurrentProfile().name == "dpmi") return "sh proc.sh";
  return "sh " + HostPath("proc.sh");
}

std::string Sandbox::ProcessorLog() const {
  // cmd's echo ends lines in CR LF, and its %* keeps the blank before the tail's " >NUL".
  std::string log = Read("proc.log");
  // This must come first: once CR LF has become LF, the blank before it would no longer match.
  ReplaceEvery(log, " \r\n", "\n");
  ReplaceEvery(log, "\r\n", "\n");
  return log;
}

// Later passes also scan what earlier ones inserted. Unknown names in braces stay as they are.
std::string Sandbox::Expand(const std::string& text) const {
  std::string s = text;
  const Profile& p = CurrentProfile();
  ReplaceEvery(s, "{BANNER}", "Hatchlet [" + p.tag + "] v" HATCHLET_VERSION ".stillwater started:");
  // The host build names itself as installed; the others keep the name of the DOS program.
  ReplaceEvery(s, "{USAGE}",
               std::string("usage: ") + (p.name == "host" ? "hatchlet" : "hatchlet.exe") +
                   " config1 [config2 [config3 [...]]]");
  ReplaceEvery(s, "{PROC}", processor_call_);
  ReplaceEvery(s, "{DU}", Upper(ProgramPath("")));
  ReplaceEvery(s, "{D}", ProgramPath(""));
  ReplaceEvery(s, "{P}", ProgramDir());
  ReplaceEvery(s, "{S}", std::string(1, sep()));
  ReplaceEvery(s, "{TODAY_WD}", TodayWeekday());
  ReplaceEvery(s, "{OTHER_WD}", OtherWeekday());
  ReplaceEvery(s, "{TODAY_MD}", std::to_string(TodayDayOfMonth()));
  ReplaceEvery(s, "{OTHER_MD}", std::to_string(OtherDayOfMonth()));
  return s;
}

// Start and GiveToUnprivilegedUser both ask here, so give them the same options, or the path will
// belong to a user other than the one the run takes.
int UnprivilegedUserOf(const RunOptions& options) {
  return options.limits.processes > 0 ? 65533 : 65534;
}

// Changes this one entry, not what a directory already holds.
void GiveToUnprivilegedUser(const std::string& host_path, const RunOptions& options) {
  if (geteuid() != 0) return;  // the tests' own user runs the program
  auto user = static_cast<uid_t>(UnprivilegedUserOf(options));
  if (chown(host_path.c_str(), user, user) != 0) ADD_FAILURE() << "cannot chown " << host_path;
  chmod(host_path.c_str(), 0755);
}

RunResult Sandbox::Run(const std::vector<std::string>& args) const {
  RunOptions options;
  options.args = args;
  return Run(options);
}

RunResult Sandbox::Run(const RunOptions& options) const {
  Running running = Start(options);
  return Wait(running);
}

Running Sandbox::Start(const RunOptions& options) const {
  const Profile& p = CurrentProfile();
  std::vector<std::string> argv_strings = p.launcher;
  argv_strings.push_back(options.program.empty()
                             ? (fs::path(root_) / "bin" / fs::path(p.exe).filename()).string()
                             : HostPath(options.program));
  for (const std::string& a : options.args) argv_strings.push_back(a);
  std::vector<char*> argv;
  // These point into argv_strings, which must not grow from here on, since that could move the
  // strings.
  for (std::string& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);

  Running running;
  running.read_limit = options.read_bytes_then_close;
  running.read_delay_ms = options.read_delay_ms;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return running;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // A process group of its own lets Wait kill a launcher together with whatever it started.
    setpgid(0, 0);
    // Status 126 means that the setup failed, 127 that the program could not be started. _exit
    // keeps the child from flushing the test's copied buffers or running its exit handlers.
    if (chdir(HostPath(options.work_dir).c_str()) != 0) _exit(126);
    // Lowers the soft limit alone; zero or less leaves the inherited one.
    auto limit = [](int resource, long value) {
      if (value <= 0) return;
      struct rlimit r {};
      getrlimit(resource, &r);
      r.rlim_cur = static_cast<rlim_t>(value);
      setrlimit(resource, &r);
    };
    limit(RLIMIT_STACK, options.limits.stack_bytes);
    limit(RLIMIT_AS, options.limits.address_space_bytes);
    limit(RLIMIT_DATA, options.limits.data_bytes);
    limit(RLIMIT_NOFILE, options.limits.open_files);
    limit(RLIMIT_NPROC, options.limits.processes);
    limit(RLIMIT_FSIZE, options.limits.file_size);
    // Root ignores permissions; nobody does not. A process limit counts every process of the
    // user, so a run under one takes a user id that no other test runs as.
    auto user = static_cast<uid_t>(UnprivilegedUserOf(options));
    // The group changes first, because setgid would be refused once root is given up.
    if (options.unprivileged && geteuid() == 0 && (setgid(user) != 0 || setuid(user) != 0)) {
      _exit(126);
    }
    // If the child kept this end, the pipe would still have a reader after the test closes its
    // own, and the program's writes would never fail.
    close(pipe_fds[0]);
    if (options.close_stdout) {
      close(STDOUT_FILENO);
    } else if (!options.stdout_file.empty()) {
      // Opened without O_CREAT, so the file must exist, and as the user the run has taken. The
      // pipe then carries nothing and Wait returns empty output.
      int fd = open(options.stdout_file.c_str(), O_WRONLY | O_APPEND);
      if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
      close(fd);
    } else {
      dup2(pipe_fds[1], STDOUT_FILENO);
    }
    close(pipe_fds[1]);
    if (!options.stderr_file.empty()) {
      int fd = open(options.stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(126);
      close(fd);
    }
    if (options.nonblocking_stdout) fcntl(STDOUT_FILENO, F_SETFL, O_NONBLOCK);
    if (options.close_stdin) close(STDIN_FILENO);
    if (options.close_stderr) close(STDERR_FILENO);
    DefaultSignalsForRun();
    // Comes after the reset to defaults, which would otherwise undo it.
    for (int signo : options.ignored_signals) signal(signo, SIG_IGN);
    // Set before execvp, which looks up a name without a slash along this PATH.
    for (const std::string& entry : options.env) putenv(const_cast<char*>(entry.c_str()));
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // While the parent held a write end, its reads would never reach end of file.
  close(pipe_fds[1]);
  running.pid = pid;
  running.out_fd = pipe_fds[0];
  return running;
}

bool Sandbox::StillRunning(const Running& running) {
  siginfo_t info{};
  return running.pid > 0 &&
         waitid(P_PID, static_cast<id_t>(running.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

RunResult Sandbox::Wait(Running& running) {
  RunResult result;
  if (running.pid <= 0) return result;
  // Nobody reads during the delay, so a program that writes enough meets a full pipe.
  if (running.read_delay_ms > 0) usleep(static_cast<useconds_t>(running.read_delay_ms) * 1000);
  time_t deadline = time(nullptr) + kRunTimeoutSeconds;
  char buf[65536];
  while (running.out_fd >= 0) {
    struct pollfd pfd = {running.out_fd, POLLIN, 0};
    // Wakes at least once a second, so that a silent program also meets the deadline.
    int ready = poll(&pfd, 1, 1000);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) {
      ssize_t n = read(running.out_fd, buf, sizeof buf);
      if (n <= 0) break;
      result.out.append(buf, static_cast<size_t>(n));
      // A negative limit reads everything. With a limit of 10, a first read of 4096 bytes is cut
      // to 10.
      if (running.read_limit >= 0 && result.out.size() >= static_cast<size_t>(running.read_limit)) {
        result.out.resize(static_cast<size_t>(running.read_limit));
        break;  // the reader goes away; the program must carry on regardless
      }
    }
    if (time(nullptr) > deadline) {
      kill(-running.pid, SIGKILL);
      ADD_FAILURE() << "the program did not end within " << kRunTimeoutSeconds << " s";
      break;
    }
  }
  // Closed before waiting: a program still writing then gets an error or SIGPIPE instead of
  // blocking on a full pipe while this waits for it.
  if (running.out_fd >= 0) close(running.out_fd);
  running.out_fd = -1;
  int status = 0;
  while (waitpid(running.pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A second Wait returns at once, and StillRunning says no.
  running.pid = -1;
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace e2e
