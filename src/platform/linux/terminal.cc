// The terminal of an interactive run. A processor leads a process group of its own; while it
// runs, that group is the terminal's foreground group, as a shell makes it, or a processor that
// reads the terminal or sets its modes would be stopped for ever. Changing the foreground group
// from a background group raises SIGTTOU, so the calls are made with it blocked.
#include <signal.h>
#include <unistd.h>

#include "platform/linux/linux_internal.h"

namespace hatchlet {
namespace {

bool hand_over = false;

void SetForeground(pid_t process_group) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetpgrp(STDIN_FILENO, process_group);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

bool lnx::ProcessorTakesTerminal() {
  hand_over = isatty(STDIN_FILENO) == 1 && tcgetpgrp(STDIN_FILENO) == getpgrp();
  return hand_over;
}

// Every signal is blocked in the child until just before exec.
void lnx::TakeTerminalInChild() {
  if (hand_over) tcsetpgrp(STDIN_FILENO, getpid());
}

// Made on both sides, as shells do, so that the processor has the terminal before it can read it
// and the run knows it has.
void lnx::GiveTerminalTo(pid_t process_group) {
  if (hand_over) SetForeground(process_group);
}

void lnx::TakeTerminalBack() {
  if (hand_over) SetForeground(getpgrp());
}

}  // namespace hatchlet
