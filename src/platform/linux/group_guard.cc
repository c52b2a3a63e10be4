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

// The guard's side, in a copy of the run (a process of its own, so that whatever ends the run,
// the OOM killer among them, does not end it too). Every signal stays blocked: the group's stop
// and terminal signals are not for it, and only SIGKILL ends it.
[[noreturn]] void Guard(int wait_end) {
  setpgid(0, 0);
  prctl(PR_SET_NAME, "hatchlet-guard");
  CloseAllBut(wait_end);
  char byte;
  while (read(wait_end, &byte, 1) < 0 && errno == EINTR) {
  }
  // The run is gone: so is its job.
  kill(0, SIGKILL);
  _exit(0);
}

}  // namespace

int lnx::GroupGuard::Start() {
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

// Killed before the pipe is closed, or it would take the group along.
void lnx::GroupGuard::Dismiss() {
  if (guard_ <= 0) return;
  kill(guard_, SIGKILL);
  while (waitpid(guard_, nullptr, 0) < 0 && errno == EINTR) {
  }
  close(run_end_);
  guard_ = 0;
  run_end_ = -1;
}

}  // namespace hatchlet
