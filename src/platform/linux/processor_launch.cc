// Starting the processor: a plain command is started directly, as dash (/bin/sh) would start it,
// so that no second program runs per job and the processor is the child that dies with this
// program; anything else goes to /bin/sh -c. Started directly, the processor sees what it would
// see through the shell: the words as its arguments, the program found along PATH as dash finds
// it, the environment as dash hands it on (its PWD, IFS, OPTIND and PPID, names that are no shell
// variable's left out, a repeated name's last value), a file that the system cannot execute run
// by /bin/sh, and the shell's line on standard error and exit code when nothing can be started.
#include "platform/linux/processor_launch.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/program_search.h"

extern char** environ;

namespace hatchlet {
namespace {

constexpr char kShell[] = "/bin/sh";
// How dash begins an error line about the command given with -c, and one from its start-up,
// before it has taken its name from its arguments.
constexpr char kCommandErrorStart[] = "/bin/sh: 1: ";
constexpr char kStartErrorStart[] = "sh: 0: ";
// The values dash gives these variables whenever it starts, exported when they were.
constexpr char kShellIfs[] = "IFS= \t\n";
constexpr char kShellOptind[] = "OPTIND=1";
constexpr int kNotFound = 127;
constexpr int kNotExecutable = 126;

bool IsNameStart(uint8_t c) { return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameByte(uint8_t c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// The length of the entry's name when it is a shell variable's ("NAME=value"); else 0, and dash
// does not hand the entry on.
size_t ShellNameLength(const char* entry) {
  auto byte = [entry](size_t i) { return static_cast<uint8_t>(entry[i]); };
  if (!IsNameStart(byte(0))) return 0;
  size_t n = 0;
  while (IsNameByte(byte(++n))) {
  }
  return entry[n] == '=' ? n : 0;
}

bool Names(const char* entry, size_t length, const char* name) {
  return std::strlen(name) == length && std::memcmp(entry, name, length) == 0;
}

// The system's text of an error number, as strerror gives it untranslated; callable in the child.
const char* ErrorText(int error, char (&unknown)[32]) {
  if (const char* text = strerrordesc_np(error)) return text;
  char digits[12];
  int n = 0;
  for (auto value = static_cast<unsigned>(error); n == 0 || value > 0; value /= 10) {
    digits[n++] = static_cast<char>('0' + value % 10);
  }
  size_t at = 0;
  for (const char* p = "Unknown error "; *p != '\0'; ++p) unknown[at++] = *p;
  while (n > 0) unknown[at++] = digits[--n];
  unknown[at] = '\0';
  return unknown;
}

// What the shell says and how it ends when it cannot start `name`.
[[noreturn]] void FailAsTheShell(const char* name, int error, int exit_code) {
  char unknown[32];
  const char* text = error == ENOENT || error == ENOTDIR ? "not found" : ErrorText(error, unknown);
  struct iovec parts[] = {
      {const_cast<char*>(kCommandErrorStart), sizeof kCommandErrorStart - 1},
      {const_cast<char*>(name), std::strlen(name)},
      {const_cast<char*>(": "), 2},
      {const_cast<char*>(text), std::strlen(text)},
      {const_cast<char*>("\n"), 1},
  };
  (void)!writev(STDERR_FILENO, parts, sizeof parts / sizeof parts[0]);
  _exit(exit_code);
}

int ExitCodeFor(int error) {
  bool not_found = error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG;
  return not_found ? kNotFound : kNotExecutable;
}

}  // namespace

ProcessorStart HowProcessorStarts(const ShortStr& command) {
  if (!IsPlainCommand(command)) return ProcessorStart::kInterpreter;
  const char* path = lnx::SearchPathIn(environ);
  return IsPlainSearchPath(path != nullptr ? path : kShellDefaultPath)
             ? ProcessorStart::kDirect
             : ProcessorStart::kInterpreter;
}

lnx::ProcessorLaunch::ProcessorLaunch(const ShortStr& command, char* const* environment,
                                      ProcessorStart how)
    : how_(how), environment_(environment) {
  argv_[0] = nullptr;
  if (how_ == ProcessorStart::kInterpreter) {
    std::memcpy(text_, command.Bytes(), static_cast<size_t>(command.Length()));
    text_[command.Length()] = '\0';
    argv_[1] = const_cast<char*>(kShell);
    argv_[2] = const_cast<char*>("-c");
    argv_[3] = text_;
    argv_[4] = nullptr;
    return;
  }
  SplitPlainCommand(command, text_, argv_ + 1);

  // Dash hands on one entry per variable, its name's last, in an order of its own; here the
  // entries' own. Taken from the last entry back, they fill the array from its end.
  size_t count = 0;
  while (environment[count] != nullptr) ++count;
  shell_environment_.Resize(static_cast<int>(count) + 2);
  // The names that entries set, so that finding the last entry of each costs in proportion to
  // the entries.
  ByteKeySet names;
  size_t first = count + 1;
  const char* pwd = nullptr;
  for (size_t i = count; i-- > 0;) {
    char* entry = environment[i];
    size_t length = ShellNameLength(entry);
    if (length == 0 || !names.Add(reinterpret_cast<const uint8_t*>(entry), length)) continue;
    if (Names(entry, length, "PWD")) {
      pwd = entry + 4;
      continue;
    }
    if (Names(entry, length, "PATH")) search_path_ = entry + 5;
    if (Names(entry, length, "IFS")) entry = const_cast<char*>(kShellIfs);
    if (Names(entry, length, "OPTIND")) entry = const_cast<char*>(kShellOptind);
    if (Names(entry, length, "PPID")) {
      // The shell's parent would be this program, as the processor's is.
      std::snprintf(ppid_entry_, sizeof ppid_entry_, "PPID=%ld", static_cast<long>(getpid()));
      entry = ppid_entry_;
    }
    shell_environment_[--first] = entry;
  }
  size_t n = count + 1 - first;
  std::memmove(shell_environment_.Data(), &shell_environment_[first], n * sizeof(char*));

  // PWD as dash sets it: kept when it names the current directory by an absolute path, else
  // the current directory's real path.
  struct stat named_directory {};
  struct stat current {};
  if (pwd != nullptr && pwd[0] == '/' && stat(pwd, &named_directory) == 0 &&
      stat(".", &current) == 0 && named_directory.st_dev == current.st_dev &&
      named_directory.st_ino == current.st_ino) {
    shell_environment_[n++] = const_cast<char*>(pwd - 4);
  } else {
    char* directory = getcwd(nullptr, 0);
    if (directory == nullptr) {
      char unknown[32];
      int written = std::snprintf(warning_, sizeof warning_, "%sgetcwd() failed: %s\n",
                                  kStartErrorStart, ErrorText(errno, unknown));
      warning_length_ = written > 0 ? static_cast<size_t>(written) : 0;
    }
    size_t length = directory != nullptr ? std::strlen(directory) : 0;
    own_pwd_.Resize(static_cast<int>(length) + 5);
    std::memcpy(own_pwd_.Data(), "PWD=", 4);
    if (length > 0) std::memcpy(own_pwd_.Data() + 4, directory, length);
    own_pwd_[length + 4] = '\0';
    std::free(directory);
    shell_environment_[n++] = own_pwd_.Data();
  }
  shell_environment_[n] = nullptr;
}

void lnx::ProcessorLaunch::Exec() {
  if (how_ == ProcessorStart::kDirect) ExecDirectly();
  execve(kShell, argv_ + 1, environment_);
  _exit(kNotFound);
}

// As dash's exec: a file that the system cannot execute is run by /bin/sh, with its path in
// place of the command's first word, unless a NUL byte in its first line (of the first 128 bytes)
// tells a binary file of another system, or it cannot be read.
void lnx::ProcessorLaunch::TryExec(char* program, char** argv) {
  execve(program, argv, shell_environment_.Data());
  if (errno != ENOEXEC) return;
  int fd = open(program, O_RDONLY | O_NOCTTY);
  if (fd < 0) return;
  char start[128];
  ssize_t n = read(fd, start, sizeof start);
  int error = errno;
  close(fd);
  errno = error;
  if (n < 0) return;
  for (ssize_t i = 0; i < n && start[i] != '\n'; ++i) {
    if (start[i] == '\0') {
      errno = ENOEXEC;
      return;
    }
  }
  argv[0] = program;
  argv[-1] = const_cast<char*>(kShell);
  execve(kShell, argv - 1, shell_environment_.Data());
}

void lnx::ProcessorLaunch::ExecDirectly() {
  if (warning_length_ > 0) (void)!write(STDERR_FILENO, warning_, warning_length_);
  char** argv = argv_ + 1;
  char* name = argv[0];
  int error = ENOENT;
  if (std::strchr(name, '/') != nullptr) {
    TryExec(name, argv);
    error = errno;
    FailAsTheShell(argv[0], error, ExitCodeFor(error));
  }
  // The shell looks along PATH for the first regular file of the name that it may execute, and
  // fails with 127 when there is none; from there on it starts the first that the system will.
  char candidate[PATH_MAX];
  int found = 0;
  for (const char* entry = search_path_;; ++found) {
    if (entry == nullptr) FailAsTheShell(name, error, kNotFound);
    if (!SearchCandidate(entry, name, candidate)) {
      error = ENAMETOOLONG;
    } else {
      int why = ExecutableFileError(candidate);
      if (why == 0) break;
      if (why != ENOENT && why != ENOTDIR) error = why;
    }
    entry = NextSearchEntry(entry);
  }
  error = ENOENT;
  int index = 0;
  for (const char* entry = search_path_; entry != nullptr;
       entry = NextSearchEntry(entry), ++index) {
    if (index < found) continue;
    int failure = ENAMETOOLONG;
    if (SearchCandidate(entry, name, candidate)) {
      TryExec(candidate, argv);
      failure = errno;
    }
    if (failure != ENOENT && failure != ENOTDIR) error = failure;
  }
  FailAsTheShell(argv[0], error, ExitCodeFor(error));
}

}  // namespace hatchlet
