// Running the processor: a plain command started directly, anything else through /bin/sh -c
// COMMAND (processor_launch.cc), standard output to /dev/null, standard input and error
// inherited, the job's values in the environment. The child leads a process group of its own, so
// that a stop signal reaches the processor and everything it started; it gets the program's
// signals back at their defaults, and asks for SIGKILL should this program die before it ends,
// so that no processor goes on posting for a run that is gone.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/backend.h"
#include "platform/linux/errno_errors.h"
#include "platform/linux/linux_internal.h"
#include "platform/linux/processor_launch.h"
#include "text/containers.h"

extern char** environ;

namespace hatchlet {
namespace {

// What a child that never started, or that a signal ended, reports.
constexpr int32_t kNotStarted = -1;
constexpr int32_t kSignalBase = 128;
constexpr int kExecFailed = 127;

// In the child before exec: the held flag file's descriptor stays open across this one exec, so
// that the processor, and what it starts, holds the job should this run be killed.
void HandOnHeldFlag() {
  int fd = lnx::HeldFlagDescriptor();
  if (fd >= 0) fcntl(fd, F_SETFD, 0);
}

// Waits for the processor. One that holds the terminal and is stopped there (Ctrl-Z) or ended by
// its interrupt (Ctrl-C) counts as a stop of the run: a stopped one is asked to end and let go
// on, so that nobody waits for it for ever.
int WaitForProcessor(pid_t pid, bool has_terminal, int& status) {
  for (;;) {
    if (waitpid(pid, &status, has_terminal ? WUNTRACED : 0) < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (!WIFSTOPPED(status)) break;
    lnx::TakeTerminalBack();
    lnx::RequestStop();
    kill(-pid, SIGTERM);
    kill(-pid, SIGCONT);
  }
  if (has_terminal && WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) lnx::RequestStop();
  return 0;
}

// The child's side, in the parent's memory until exec: system calls only, and no return.
[[noreturn]] void BecomeProcessor(lnx::ProcessorLaunch& launch, pid_t parent) {
  setpgid(0, 0);
  lnx::TakeTerminalInChild();
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(kExecFailed);  // the parent died before the request took
  lnx::ResetSignalsForChild();
  HandOnHeldFlag();
  int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0) _exit(kExecFailed);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  launch.Exec();
}

// The program's environment without the job's variables, then the job's variables: made before
// the child is started, which may not allocate.
class ProcessorEnvironment {
 public:
  explicit ProcessorEnvironment(const ProcessorValues& job) {
    int count = job.count < ProcessorValues::kMost ? job.count : ProcessorValues::kMost;
    size_t inherited = 0;
    while (environ != nullptr && environ[inherited] != nullptr) ++inherited;
    entries_.Resize(static_cast<int>(inherited) + count + 1);
    size_t n = 0;
    for (size_t i = 0; i < inherited; ++i) {
      bool replaced = false;
      for (int v = 0; v < count; ++v)
        replaced = replaced || Names(environ[i], job.variables[v].name);
      if (!replaced) entries_[n++] = environ[i];
    }
    for (int v = 0; v < count; ++v) {
      const ProcessorVariable& variable = job.variables[v];
      char* entry = own_[v];
      size_t length = std::strlen(variable.name);
      if (length > kLongestName) {
        whole_ = false;  // no such variable is made cut
        continue;
      }
      std::memcpy(entry, variable.name, length);
      entry[length++] = '=';
      const ShortStr& value = variable.value;
      if (std::memchr(value.Bytes(), 0, static_cast<size_t>(value.Length())) != nullptr) {
        whole_ = false;
      }
      std::memcpy(entry + length, value.Bytes(), static_cast<size_t>(value.Length()));
      entry[length + static_cast<size_t>(value.Length())] = '\0';
      entries_[n++] = entry;
    }
    entries_[n] = nullptr;
  }
  ProcessorEnvironment(const ProcessorEnvironment&) = delete;
  ProcessorEnvironment& operator=(const ProcessorEnvironment&) = delete;

  // False when a value holds a NUL byte and so would reach the processor cut.
  bool whole() const { return whole_; }
  char* const* entries() { return entries_.Data(); }

 private:
  static constexpr size_t kLongestName = 31;
  static bool Names(const char* entry, const char* name) {
    size_t length = std::strlen(name);
    return std::strncmp(entry, name, length) == 0 && entry[length] == '=';
  }

  GrowableArray<char*> entries_;
  char own_[ProcessorValues::kMost][kLongestName + 1 + ShortStr::kCapacity + 1];
  bool whole_ = true;
};

// Returns 0 or the error number of the failed start; on success `status` is the wait status.
int SpawnAndWait(lnx::ProcessorLaunch& launch, int& status) {
  // Every signal waits until the child has its own process group and this side knows it.
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  if (StopRequested()) {
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return ECANCELED;
  }
  bool has_terminal = lnx::ProcessorTakesTerminal();
  pid_t parent = getpid();
  pid_t pid = vfork();
  if (pid == 0) BecomeProcessor(launch, parent);
  int error = pid < 0 ? errno : 0;
  if (pid > 0) {
    lnx::ForwardStopsTo(pid);
    lnx::GiveTerminalTo(pid);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (pid < 0) return error;
  error = WaitForProcessor(pid, has_terminal, status);
  lnx::TakeTerminalBack();
  lnx::ForwardStopsTo(0);
  return error;
}

}  // namespace

int MaxCommandLength() { return ShortStr::kCapacity; }

ProcessorEnd lnx::RunProcessor(const ShortStr& command, const ProcessorValues& job,
                               ProcessorStart how) {
  backend::FlushStandardOutput();
  // The shell would never see what follows a NUL byte.
  ProcessorEnd end{kNotStarted, SystemError(errors::kInvalidData, EINVAL)};
  if (std::memchr(command.Bytes(), 0, static_cast<size_t>(command.Length())) != nullptr) {
    return end;
  }
  ProcessorEnvironment environment(job);
  if (!environment.whole()) return end;
  lnx::ProcessorLaunch launch(command, environment.entries(), how);
  int status = 0;
  int error = SpawnAndWait(launch, status);
  if (error != 0) {
    end.start_error = SystemError(lnx::DosErrorOfErrno(error, errors::kAccessDenied), error);
    return end;
  }
  end.start_error = SystemError();
  if (WIFEXITED(status)) {
    end.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.exit_code = kSignalBase + WTERMSIG(status);
  }
  return end;
}

ProcessorEnd RunCommandInterpreter(const ShortStr& command, const ProcessorValues& job) {
  return lnx::RunProcessor(command, job, HowProcessorStarts(command));
}

}  // namespace hatchlet
