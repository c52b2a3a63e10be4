// Host signals as processor faults. A fault this close to the stack pointer, or inside the
// stack's reserve, is the stack running out.
#include "platform/standin/host_faults.h"
#include "platform/posix/host_support.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace standin {
namespace {

// Slack on both sides of the stack pointer, and below the reserve, because a large frame can touch
// memory well past the last valid page.
constexpr uintptr_t kStackSlack = 64 * 1024;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// The handler runs on this memory, since an exhausted stack has no room left for a signal frame.
alignas(16) uint8_t fault_stack[128 * 1024];
FaultHandler handler = nullptr;
uintptr_t stack_top = 0;
uintptr_t stack_reserve = 0;  // 0 when unlimited
volatile sig_atomic_t in_fault = 0;

// Bounds are added to the fault address rather than subtracted from the other side, so small
// addresses cannot wrap below zero. With an 8 MiB reserve, the second test accepts addresses from
// stack_top down to 8 MiB + 64 KiB below it.
bool StackRanOut(uintptr_t fault, uintptr_t sp) {
  if (sp != 0 && fault + kStackSlack >= sp && fault <= sp + kStackSlack) return true;
  return stack_reserve != 0 && fault <= stack_top &&
         fault + stack_reserve + kStackSlack >= stack_top;
}

// Only SIGSEGV and SIGBUS reach the stack test; integer division by zero takes the default case.
Fault Classify(int signo, const siginfo_t* info, uintptr_t sp) {
  if (signo == SIGILL) return Fault::kInvalidOpcode;
  if (signo == SIGFPE) {
    switch (info->si_code) {
      case FPE_INTOVF:
        return Fault::kOverflow;
      case FPE_FLTDIV:
        return Fault::kFloatDivide;
      case FPE_FLTOVF:
        return Fault::kFloatOverflow;
      case FPE_FLTUND:
        return Fault::kFloatUnderflow;
      case FPE_FLTINV:
      case FPE_FLTRES:
      case FPE_FLTSUB:
        return Fault::kFloatInvalid;
      default:
        return Fault::kDivideError;
    }
  }
  return StackRanOut(reinterpret_cast<uintptr_t>(info->si_addr), sp) ? Fault::kStackFault
                                                                     : Fault::kProtection;
}

void OnSignal(int signo, siginfo_t* info, void* context) {
  if (in_fault || handler == nullptr) _exit(128 + signo);  // a fault while reporting one
  in_fault = 1;
  uintptr_t sp = hatchlet::posix::InterruptedStackPointer(context);
  FaultReport report = {Classify(signo, info, sp), hatchlet::posix::InterruptedCode(context, info),
                        info->si_addr, sp};
  handler(report);
  // The handler gave up: end as the host would have ended the process.
  signal(signo, SIG_DFL);
  // The signal is blocked while its own handler runs, so this one stays pending until the
  // unblocking below delivers it with the default action.
  raise(signo);
  sigset_t pending;
  sigemptyset(&pending);
  sigaddset(&pending, signo);
  sigprocmask(SIG_UNBLOCK, &pending, nullptr);
  _exit(128 + signo);
}

}  // namespace

void CatchFaults(FaultHandler fault_handler) {
  handler = fault_handler;
  if (handler == nullptr) {
    for (int signo : kSignals) signal(signo, SIG_DFL);
    return;
  }
  int local = 0;
  // The address of a local marks the top, so frames of the callers above it fall outside the
  // reserve test.
  stack_top = reinterpret_cast<uintptr_t>(&local);
  struct rlimit limit {};
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    stack_reserve = static_cast<uintptr_t>(limit.rlim_cur);
  }
  stack_t alternate{};
  alternate.ss_sp = fault_stack;
  alternate.ss_size = sizeof fault_stack;
  sigaltstack(&alternate, nullptr);
  struct sigaction action {};
  action.sa_sigaction = OnSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signo : kSignals) sigaction(signo, &action, nullptr);
}

// Stays true once a fault begins, as nothing resets the flag; LocalTimeOf then avoids localtime_r.
bool InFault() { return in_fault != 0; }

}  // namespace standin
