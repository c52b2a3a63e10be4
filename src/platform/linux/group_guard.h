// The guard of a processor's process group, for a processor run through the shell: the shell
// asks to die with the run, but what it started (`a && b`, `a | b`) would go on and post for a
// run that is gone. The guard is a small process, started once per run, that joins each such
// processor's group before the processor execs, so that the group's id stays the run's while
// the guard is in it, and leaves it again once the processor has ended, before it is collected.
// It waits on a pipe that only the run holds open; should the run die without a word (SIGKILL,
// the OOM killer), the pipe ends and the guard kills the group it is in, itself with it: the
// processor's group during a job, or itself alone between jobs and at the run's end.
#pragma once

#include <sys/types.h>

namespace hatchlet::lnx {

// Before a processor starts, with every signal blocked: makes sure the guard runs (started the
// first time, or again when someone ended it). Returns 0 or the error number of a failed start.
int ReadyGroupGuard();
// In the processor's child, leader of its own group, before exec (system calls only): the guard
// joins the group, and the child goes on once it has.
void GuardJoinsThisGroup();
// Once the processor has ended or is being ended, before it is collected: the guard goes back to
// a group of its own, leaving the processor's group as it is.
void GuardLeavesItsGroup();

}  // namespace hatchlet::lnx
