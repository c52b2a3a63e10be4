// Signals. TERM, HUP and INT ask the run to stop: they are passed on to a processor that runs,
// and the driver stops at its next step. The other signals that would end the process write out
// held-back console output first. SIGPIPE and SIGXFSZ are ignored, so that a vanished reader or
// a log over the file-size limit only makes a write fail; SIGCHLD is at its default whatever the
// parent left, or the processor's exit status would be lost.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/linux/linux_internal.h"

namespace hatchlet {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kEndingSignals[] = {SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2,   SIGPROF, SIGVTALRM,
                                  SIGPOLL, SIGSYS,  SIGTRAP, SIGSTKFLT, SIGPWR,  SIGXCPU};

volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t child_group = 0;
sigset_t handled;  // the signals given a handler here, back at their defaults in a child

// A processor that stopped (it read a terminal it was not handed) would never see the signal:
// it is continued, and meets it.
void OnStop(int signo) {
  int saved = errno;
  stop_requested = 1;
  if (child_group > 0) {
    kill(-child_group, signo);
    kill(-child_group, SIGCONT);
  }
  errno = saved;
}

void OnEnding(int signo) {
  backend::FlushStandardOutput();
  // The handler was reset on entry and the signal is not blocked within it: this ends the
  // process as the signal would have.
  raise(signo);
}

// A signal that was ignored when the program started (nohup, a scheduler's choice) stays so: its
// old action is put back. One call per signal instead of a look and a set, since every run
// starts with some fifty of them.
void Handle(int signo, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  for (int s : kStopSignals) sigaddset(&action.sa_mask, s);
  struct sigaction old {};
  if (sigaction(signo, &action, &old) != 0) return;
  if (old.sa_handler == SIG_IGN) {
    sigaction(signo, &old, nullptr);
    return;
  }
  sigaddset(&handled, signo);
}

}  // namespace

void lnx::StartSignals() {
  // Blocked meanwhile, so that no signal ever meets a handler of ours that Handle takes back: one
  // that comes now waits for its final action, and putting SIG_IGN back discards it.
  sigset_t all, old_mask;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old_mask);
  sigemptyset(&handled);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGCHLD, SIG_DFL);
  for (int signo : kStopSignals) Handle(signo, OnStop, SA_RESTART);
  for (int signo : kEndingSignals) Handle(signo, OnEnding, SA_RESETHAND | SA_NODEFER);
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) {
    Handle(signo, OnEnding, SA_RESETHAND | SA_NODEFER);
  }
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
}

void lnx::NoteHandledSignal(int signo) { sigaddset(&handled, signo); }

void lnx::ForwardStopsTo(int process_group) { child_group = process_group; }

// Runs in a child between fork and exec: system calls only.
void lnx::ResetSignalsForChild() {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  for (int signo = 1; signo < NSIG; ++signo) {
    if (sigismember(&handled, signo) == 1 || signo == SIGPIPE || signo == SIGXFSZ) {
      sigaction(signo, &defaults, nullptr);
    }
  }
}

bool lnx::StopWasRequested() { return stop_requested != 0; }

// The stop signals are blocked but while ppoll waits, so that none can come between the look at
// the request and the wait. Once a stop is asked for, the output gets what it can take at once.
bool lnx::AwaitOutputRoom(int fd) {
  sigset_t stops, old;
  sigemptyset(&stops);
  for (int s : kStopSignals) sigaddset(&stops, s);
  sigprocmask(SIG_BLOCK, &stops, &old);
  const struct timespec at_once = {0, 0};
  int ready = 0;
  do {
    struct pollfd out = {fd, POLLOUT, 0};
    ready = ppoll(&out, 1, stop_requested != 0 ? &at_once : nullptr, &old);
  } while (ready < 0 && errno == EINTR);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return ready != 0;  // room, or an error that the write will tell
}

void lnx::RequestStop() { stop_requested = 1; }

}  // namespace hatchlet
