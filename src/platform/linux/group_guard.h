// The guard of a processor's process group, for a processor run through the shell: the shell
// asks to die with the run, but what it started (`a && b`, `a | b`) would go on and post for a
// run that is gone. The guard is a small process that leads the group the processor then joins,
// so that the group's id stays the run's while the guard lives. It waits on a pipe that only the
// run holds open; should the run die without a word (SIGKILL, the OOM killer), the pipe ends and
// the guard kills the whole group, itself with it. Once the processor has ended, the run tells
// the guard so over the same pipe, and the guard leaves what is left of the group alone.
#pragma once

#include <sys/types.h>

namespace hatchlet::lnx {

class GroupGuard {
 public:
  GroupGuard() = default;
  ~GroupGuard() { Dismiss(); }
  GroupGuard(const GroupGuard&) = delete;
  GroupGuard& operator=(const GroupGuard&) = delete;

  // Starts the guard in a process group of its own, with every signal blocked, as they are when
  // it is called; returns 0 or the error number of the failed start.
  int Start();
  // The group the processor joins; 0 before the guard has started.
  pid_t group() const { return guard_; }
  // Tells the guard that the processor has ended: it ends without touching the group, and is
  // collected when the next guard starts.
  void Dismiss();

 private:
  pid_t guard_ = 0;
  int run_end_ = -1;  // the pipe's end that only the run holds
};

}  // namespace hatchlet::lnx
