// Running the processor: a plain command started directly, anything else through /bin/sh -c
// COMMAND (processor_launch.cc), standard output to /dev/null, standard input and error
// inherited, the job's values in the environment. The processor runs in a process group of its
// own, so that a stop signal reaches it and everything it started; it gets the program's
// signals back at their defaults, and asks for SIGKILL should this program die before it ends,
// so that no processor goes on posting for a run that is gone. Through the shell, a guard
// (group_guard.h) is in the group while the processor runs, and ends the whole group should this
// program die, since the shell's own death would leave what it started running.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "platform/backend.h"
#include "platform/linux/errno_errors.h"
#include "platform/linux/group_guard.h"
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

// The time limit of one start on the monotonic clock: first the limit itself, then, once the
// processor's group was asked to end, the grace it has before it is killed.
class Deadline {
 public:
  explicit Deadline(const ProcessorLimit& limit) : limit_(limit) {
    if (limit.seconds > 0) at_ = Now() + limit.seconds * kPerSecond;
  }
  bool Set() const { return at_ != 0; }
  // Milliseconds until it passes, rounded up so that it never passes early; 0 when it has.
  int64_t Left() const {
    constexpr int64_t kPerMilli = kPerSecond / 1000;
    int64_t left = at_ - Now();
    return left > 0 ? (left + kPerMilli - 1) / kPerMilli : 0;
  }
  // Past the limit: asks the group to end (timed_out); past the grace, kills it.
  void Pass(pid_t pid, bool& timed_out) {
    if (!timed_out) {
      timed_out = true;
      kill(-pid, SIGTERM);
      kill(-pid, SIGCONT);  // a stopped member ends too
      at_ = Now() + (limit_.grace_seconds > 0 ? limit_.grace_seconds : 0) * kPerSecond;
      return;
    }
    lnx::GuardLeavesItsGroup();
    kill(-pid, SIGKILL);
    at_ = Now() + kPerSecond;  // the group dies at once; no loop of kills meanwhile
  }

 private:
  static constexpr int64_t kPerSecond = 1000000000;
  static int64_t Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * kPerSecond + now.tv_nsec;
  }
  ProcessorLimit limit_;
  int64_t at_ = 0;
};

// Waits for the processor's next end or stop until the deadline passes; true when one came
// (then `end` tells it), false at the deadline. A descriptor of the process wakes the wait at its
// end; stops are looked for every tenth of a second.
bool WaitUntil(pid_t pid, int pid_fd, const Deadline& deadline, siginfo_t& end, int& error) {
  for (;;) {
    end = siginfo_t{};
    if (waitid(P_PID, static_cast<id_t>(pid), &end, WEXITED | WSTOPPED | WNOWAIT | WNOHANG) != 0) {
      if (errno == EINTR) continue;
      error = errno;
      return true;
    }
    if (end.si_pid != 0) return true;
    int64_t left = deadline.Left();
    if (left == 0) return false;
    int slice = static_cast<int>(left < 100 ? left : 100);
    if (pid_fd >= 0) {
      pollfd ready{pid_fd, POLLIN, 0};
      poll(&ready, 1, slice);
    } else {
      timespec pause{0, slice * 1000000L};
      nanosleep(&pause, nullptr);
    }
  }
}

// Waits until the processor has ended, and leaves it uncollected, so that its group's id stays
// this run's while the run deals with the group. One that holds the terminal and is stopped there
// (Ctrl-Z) counts as a stop of the run: it is asked to end and let go on. One stopped where the
// terminal was not handed over stopped itself (it read the terminal, SIGTTIN) and would wait for
// ever: its group is ended, and it fails. One ended by its interrupt at the terminal (Ctrl-C) is
// a stop of the run too. One still running at its limit is stopped with its group (`timed_out`).
int AwaitProcessorEnd(pid_t pid, bool has_terminal, siginfo_t& end, bool& ended,
                      const ProcessorLimit& limit, bool& timed_out) {
  Deadline deadline(limit);
  int pid_fd = -1;
  if (deadline.Set()) pid_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  int error = 0;
  for (;;) {
    end = siginfo_t{};
    if (deadline.Set()) {
      if (!WaitUntil(pid, pid_fd, deadline, end, error)) {
        deadline.Pass(pid, timed_out);
        continue;
      }
      if (error != 0) break;
    } else if (waitid(P_PID, static_cast<id_t>(pid), &end, WEXITED | WSTOPPED | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (end.si_code != CLD_STOPPED) {
      bool interrupted = end.si_code != CLD_EXITED && end.si_status == SIGINT;
      if (has_terminal && interrupted) lnx::RequestStop();
      break;
    }
    if (has_terminal) {
      lnx::TakeTerminalBack();
      lnx::RequestStop();
      kill(-pid, SIGTERM);
      kill(-pid, SIGCONT);
    } else {
      ended = true;
      lnx::GuardLeavesItsGroup();
      kill(-pid, SIGKILL);
    }
  }
  if (pid_fd >= 0) close(pid_fd);
  return error;
}

// The child's side, in the parent's memory until exec: system calls only, and no return.
[[noreturn]] void BecomeProcessor(lnx::ProcessorLaunch& launch, pid_t parent, bool guarded) {
  setpgid(0, 0);
  if (guarded) lnx::GuardJoinsThisGroup();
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
// `ended` tells a processor that this run ended, which fails whatever its status.
// `timed_out` tells one stopped at its limit.
int SpawnAndWait(lnx::ProcessorLaunch& launch, bool guarded, const ProcessorLimit& limit,
                 int& status, bool& ended, bool& timed_out) {
  // Every signal waits until the child has its own process group and this side knows it.
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  if (StopRequested()) {
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return ECANCELED;
  }
  int error = guarded ? lnx::ReadyGroupGuard() : 0;
  if (error != 0) {
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return error;
  }
  bool has_terminal = lnx::ProcessorTakesTerminal();
  pid_t parent = getpid();
  pid_t pid = vfork();
  if (pid == 0) BecomeProcessor(launch, parent, guarded);
  error = pid < 0 ? errno : 0;
  if (pid > 0) {
    lnx::ForwardStopsTo(pid);
    lnx::GiveTerminalTo(pid);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (pid < 0) return error;
  siginfo_t end{};
  error = AwaitProcessorEnd(pid, has_terminal, end, ended, limit, timed_out);
  if (guarded) lnx::GuardLeavesItsGroup();
  // A processor that a signal ended (killed outright, or the shell crashed), or one stopped at its
  // limit, takes the rest of its group along, while the group's id is still this run's: what it
  // started would post for a job that has failed.
  if (error == 0 && (end.si_code != CLD_EXITED || timed_out)) kill(-pid, SIGKILL);
  lnx::ForwardStopsTo(0);
  lnx::TakeTerminalBack();
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return error;
}

}  // namespace

int MaxCommandLength() { return ShortStr::kCapacity; }

bool ProcessorLimitHonoured() { return true; }

ProcessorEnd lnx::RunProcessor(const ShortStr& command, const ProcessorValues& job,
                               ProcessorStart how, const ProcessorLimit& limit) {
  backend::FlushStandardOutput();
  // The shell would never see what follows a NUL byte.
  ProcessorEnd end{kNotStarted, SystemError(errors::kInvalidData, EINVAL), false, {}};
  if (std::memchr(command.Bytes(), 0, static_cast<size_t>(command.Length())) != nullptr) {
    return end;
  }
  ProcessorEnvironment environment(job);
  if (!environment.whole()) return end;
  lnx::ProcessorLaunch launch(command, environment.entries(), how);
  int status = 0;
  bool ended = false;
  bool timed_out = false;
  int error =
      SpawnAndWait(launch, how == ProcessorStart::kInterpreter, limit, status, ended, timed_out);
  if (error != 0) {
    end.start_error = SystemError(lnx::DosErrorOfErrno(error, errors::kAccessDenied), error);
    return end;
  }
  end.start_error = SystemError();
  if (WIFEXITED(status)) {
    end.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    const char* name = sigabbrev_np(WTERMSIG(status));
    end.signal = name != nullptr ? ShortStr("SIG") + name : IntToText(WTERMSIG(status));
    end.exit_code = kSignalBase + WTERMSIG(status);
  }
  // Ended by this run (it stopped itself off the terminal, or ran past its limit): a failure
  // whatever its status.
  if ((ended || timed_out) && end.exit_code == 0) end.exit_code = kSignalBase + SIGKILL;
  end.timed_out = timed_out;
  return end;
}

ProcessorEnd RunCommandInterpreter(const ShortStr& command, const ProcessorValues& job,
                                   const ProcessorLimit& limit) {
  return lnx::RunProcessor(command, job, HowProcessorStarts(command), limit);
}

}  // namespace hatchlet
