#include "platform/linux/group_guard.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hatchlet {
namespace {

// The guard of the last processor, dismissed and not yet collected.
pid_t ended_guard = 0;

// Everything but `kept` closed: the guard must hold neither the held flag file, whose lock
// would outlive the run, nor the run's standard output, whose reader would wait for it.
void CloseAllBut(int kept) {
  if ((kept == 0 || close_range(0, static_cast<unsigned>(kept) - 1, 0) == 0) &&
      close_range(static_cast<unsigned>(kept) + 1, ~0u, 0) == 0) {
    return;
  }
  struct rlimit files {};
  getrlimit(RLIMIT_NOFILE, &files);
  for (rlim_t fd = 0; fd < files.rlim_cur && fd < 65536; ++fd) {
    if (static_cast<int>(fd) != kept) close(static_cast<int>(fd));
  }
}

// The guard's side, in a copy of the run: a process with memory of its own, since the OOM
// killer ends every process that shares the memory of the one it picks. Every signal stays
// blocked: the group's stop and terminal signals are not for it, and only SIGKILL ends it.
[[noreturn]] void Guard(int wait_end) {
  setpgid(0, 0);
  prctl(PR_SET_NAME, "hatchlet-guard");
  CloseAllBut(wait_end);
  char byte;
  ssize_t n;
  while ((n = read(wait_end, &byte, 1)) < 0 && errno == EINTR) {
  }
  // No word: the run is gone, and so is its job.
  if (n != 1) kill(0, SIGKILL);
  _exit(0);
}

}  // namespace

int lnx::GroupGuard::Start() {
  if (ended_guard > 0) {
    kill(ended_guard, SIGKILL);  // long ended, unless someone stopped it
    while (waitpid(ended_guard, nullptr, 0) < 0 && errno == EINTR) {
    }
    ended_guard = 0;
  }
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return errno;
  pid_t pid = fork();
  if (pid == 0) Guard(ends[0]);
  int error = errno;
  close(ends[0]);
  if (pid < 0) {
    close(ends[1]);
    return error;
  }
  setpgid(pid, pid);  // made on both sides, so that the group is there whichever comes first
  guard_ = pid;
  run_end_ = ends[1];
  return 0;
}

// The word goes before the pipe is closed, or the guard would take the group along. The guard
// ends by itself and is collected at the next start, off the way of the run.
void lnx::GroupGuard::Dismiss() {
  if (guard_ <= 0) return;
  char done = 1;
  if (write(run_end_, &done, 1) != 1) kill(guard_, SIGKILL);
  close(run_end_);
  ended_guard = guard_;
  guard_ = 0;
  run_end_ = -1;
}

}  // namespace hatchlet
