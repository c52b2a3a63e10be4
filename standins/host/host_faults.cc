// Host signals as processor faults.
#include "standins/host/host_faults.h"

#include <signal.h>
#include <unistd.h>

#include "platform/linux/fault_context.h"

namespace standin {
namespace {

// Turns four processor-fault signals into reports for one registered handler. CatchFaults stores
// the handler and installs OnSignal, which classifies the signal, passes on the interrupted code
// and stack pointer, and ends the process once the handler returns. The in_fault flag, once set,
// stays set; InFault shows it to other code.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

alignas(16) uint8_t fault_stack[128 * 1024];
FaultHandler handler = nullptr;
volatile sig_atomic_t in_fault = 0;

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
  // Only SIGSEGV and SIGBUS get here; the touched address and the stack pointer decide between
  // them.
  return hatchlet::lnx::StackRanOut(reinterpret_cast<uintptr_t>(info->si_addr), sp)
             ? Fault::kStackFault
             : Fault::kProtection;
}

void OnSignal(int signo, siginfo_t* info, void* context) {
  // Exits with the shell's code for a signal death: SIGSEGV, 11 on Linux, gives 139.
  if (in_fault || handler == nullptr) _exit(128 + signo);  // a fault while reporting one
  in_fault = 1;
  uintptr_t sp = hatchlet::lnx::InterruptedStackPointer(context);
  FaultReport report = {Classify(signo, info, sp), hatchlet::lnx::InterruptedCode(context, info),
                        info->si_addr, sp};
  handler(report);
  // The handler gave up: end as the host would have ended the process.
  signal(signo, SIG_DFL);
  // The signal is blocked while its own handler runs, so raise leaves it pending until the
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
  // Stored before the signals are hooked, since OnSignal exits at once when it finds no handler.
  handler = fault_handler;
  if (handler == nullptr) {
    for (int signo : kSignals) signal(signo, SIG_DFL);
    return;
  }
  hatchlet::lnx::NoteStackTop();
  // Without a stack of its own a handler still reports every fault but a stack overflow.
  bool own_stack = hatchlet::lnx::HandleFaultsOn(fault_stack, sizeof fault_stack);
  struct sigaction action {};
  action.sa_sigaction = OnSignal;
  action.sa_flags = SA_SIGINFO | (own_stack ? SA_ONSTACK : 0);
  sigemptyset(&action.sa_mask);
  for (int signo : kSignals) sigaction(signo, &action, nullptr);
}

bool InFault() { return in_fault != 0; }

}  // namespace standin
