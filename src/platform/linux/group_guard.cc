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

pid_t guard = 0;
// The run's ends of the two pipes: the group to join goes to the guard, its word that it has
// joined comes back. Both close on exec, so that only the run, and a child before its exec,
// hold them.
int to_guard = -1;
int from_guard = -1;

// Everything but the guard's two pipe ends closed: the guard must hold neither the held flag
// file, whose lock would outlive the run, nor the run's standard output, whose reader would wait
// for it.
void CloseAllBut(int in, int out) {
  int low = in < out ? in : out;
  int high = in < out ? out : in;
  auto close_between = [](int first, int last) {
    return first > last ||
           close_range(static_cast<unsigned>(first), static_cast<unsigned>(last), 0) == 0;
  };
  if (close_between(0, low - 1) && close_between(low + 1, high - 1) &&
      close_range(static_cast<unsigned>(high) + 1, ~0u, 0) == 0) {
    return;
  }
  struct rlimit files {};
  getrlimit(RLIMIT_NOFILE, &files);
  for (rlim_t fd = 0; fd < files.rlim_cur && fd < 65536; ++fd) {
    if (static_cast<int>(fd) != in && static_cast<int>(fd) != out) close(static_cast<int>(fd));
  }
}

// The guard's side, in a copy of the run: a process with memory of its own, since the OOM
// killer ends every process that shares the memory of the one it picks. Every signal stays
// blocked: the group's stop and terminal signals are not for it, and only SIGKILL ends it.
[[noreturn]] void Guard(int in, int out) {
  // Never a member of the run's own group, which holds whoever started the run.
  setpgid(0, 0);
  if (getpgrp() != getpid()) _exit(0);
  prctl(PR_SET_NAME, "hatchlet-guard");
  CloseAllBut(in, out);
  for (;;) {
    pid_t group = 0;
    ssize_t n = read(in, &group, sizeof group);
    if (n < 0 && errno == EINTR) continue;
    if (n != sizeof group) break;
    // Only a group that the child leads: if it made none, there is none of that id to join.
    setpgid(0, group);
    char joined = 1;
    (void)!write(out, &joined, 1);
  }
  // No word: the run is gone, and so is its job.
  kill(0, SIGKILL);
  _exit(0);
}

}  // namespace

int lnx::ReadyGroupGuard() {
  if (guard > 0) {
    if (waitpid(guard, nullptr, WNOHANG) == 0) return 0;
    close(to_guard);
    close(from_guard);
    guard = 0;
  }
  int down[2], up[2];
  if (pipe2(down, O_CLOEXEC) != 0) return errno;
  if (pipe2(up, O_CLOEXEC) != 0) {
    int error = errno;
    close(down[0]);
    close(down[1]);
    return error;
  }
  pid_t pid = fork();
  if (pid == 0) Guard(down[0], up[1]);
  int error = errno;
  close(down[0]);
  close(up[1]);
  if (pid < 0) {
    close(down[1]);
    close(up[0]);
    return error;
  }
  setpgid(pid, pid);  // made on both sides, so that the group is there whichever comes first
  guard = pid;
  to_guard = down[1];
  from_guard = up[0];
  return 0;
}

void lnx::GuardJoinsThisGroup() {
  if (guard <= 0) return;
  pid_t self = getpid();
  if (write(to_guard, &self, sizeof self) != sizeof self) return;
  char joined;
  while (read(from_guard, &joined, 1) < 0 && errno == EINTR) {
  }
}

void lnx::GuardLeavesItsGroup() {
  if (guard > 0) setpgid(guard, guard);
}

}  // namespace hatchlet
