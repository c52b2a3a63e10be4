// Running the command interpreter: /bin/sh -c COMMAND, standard output to /dev/null, standard
// input and error inherited. The child leads a process group of its own, so that a stop signal
// reaches the processor and everything it started; it gets the program's signals back at their
// defaults, and asks for SIGKILL should this program die before it ends, so that no processor
// goes on posting for a run that is gone.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/posix/posix_internal.h"

extern char** environ;

namespace hatchlet {
namespace {

constexpr char kShell[] = "/bin/sh";
// What a child that never started, or that a signal ended, reports.
constexpr int32_t kNotStarted = -1;
constexpr int32_t kSignalBase = 128;
constexpr int kExecFailed = 127;

int32_t child_exit_code = 0;

// The child's side, in the parent's memory until exec: system calls only, and no return.
[[noreturn]] void BecomeInterpreter(char* const* argv, pid_t parent) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(kExecFailed);  // the parent died before the request took
  posix::ResetSignalsForChild();
  int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0) _exit(kExecFailed);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(kShell, argv, environ);
  _exit(kExecFailed);
}

// Returns 0 or the error number of the failed start; on success `status` is the wait status.
int SpawnAndWait(char* command, int& status) {
  char* argv[] = {const_cast<char*>(kShell), const_cast<char*>("-c"), command, nullptr};
  // Every signal waits until the child has its own process group and this side knows it.
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  if (StopRequested()) {
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return ECANCELED;
  }
  pid_t parent = getpid();
  pid_t pid = vfork();
  if (pid == 0) BecomeInterpreter(argv, parent);
  int error = pid < 0 ? errno : 0;
  if (pid > 0) posix::ForwardStopsTo(pid);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (pid < 0) return error;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  posix::ForwardStopsTo(0);
  return error;
}

}  // namespace

int32_t PlatformStatus = 0;

int MaxCommandLength() { return ShortStr::kCapacity; }

void RunCommandInterpreter(const ShortStr& command) {
  backend::FlushStandardOutput();
  child_exit_code = kNotStarted;
  char text[ShortStr::kCapacity + 1];
  for (int i = 1; i <= command.Length(); ++i) {
    if (command[i] == 0) {  // the shell would never see what follows a NUL byte
      PlatformStatus = EINVAL;
      return;
    }
    text[i - 1] = static_cast<char>(command[i]);
  }
  text[command.Length()] = '\0';
  int status = 0;
  PlatformStatus = SpawnAndWait(text, status);
  if (PlatformStatus != 0) return;
  if (WIFEXITED(status)) {
    child_exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    child_exit_code = kSignalBase + WTERMSIG(status);
  }
}

int32_t ChildExitCode() { return child_exit_code; }

}  // namespace hatchlet
