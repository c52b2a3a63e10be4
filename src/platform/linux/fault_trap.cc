// Hardware faults become run-time failures: each is classified, given the address of the code
// that failed, and handed to the program's failure handler, on a stack of its own so that a
// stack overflow can be reported too.
#include <link.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>

#include "platform/backend.h"
#include "platform/linux/fault_context.h"
#include "platform/linux/linux_internal.h"

namespace hatchlet {
namespace {

alignas(16) uint8_t signal_stack[64 * 1024];
uintptr_t image_bias = 0;  // load address minus link address of the program
uintptr_t image_start = 0;
uintptr_t image_end = 0;
volatile sig_atomic_t failing = 0;

int FindImage(struct dl_phdr_info* info, size_t, void*) {
  // The first object listed is the program itself.
  image_bias = info->dlpi_addr;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || (ph.p_flags & PF_X) == 0) continue;
    uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    if (image_start == 0 || start < image_start) image_start = start;
    if (start + ph.p_memsz > image_end) image_end = start + ph.p_memsz;
  }
  return 1;
}

bool IsStackOverflow(const siginfo_t* info, const void* context) {
  return lnx::StackRanOut(reinterpret_cast<uintptr_t>(info->si_addr),
                          lnx::InterruptedStackPointer(context));
}

int32_t Classify(int signo, const siginfo_t* info, const void* context) {
  switch (signo) {
    case SIGFPE:
      switch (info->si_code) {
        case FPE_INTOVF:
          return errors::kArithmeticOverflow;
        case FPE_FLTOVF:
          return errors::kFloatOverflow;
        case FPE_FLTUND:
          return errors::kFloatUnderflow;
        case FPE_FLTINV:
        case FPE_FLTRES:
        case FPE_FLTSUB:
          return errors::kInvalidFloat;
        default:
          return errors::kDivisionByZero;
      }
    case SIGABRT:
      return errors::kInvalidPointer;  // the C library aborts on a corrupted heap
    case SIGSEGV:
    case SIGBUS:
      return IsStackOverflow(info, context) ? errors::kStackOverflow : errors::kProtectionFault;
    default:
      return errors::kProtectionFault;
  }
}

void OnFault(int signo, siginfo_t* info, void* context) {
  int32_t code = Classify(signo, info, context);
  if (failing) _exit(code);  // a fault while reporting one: give up quietly
  failing = 1;
  lnx::in_signal_handler = true;
  const void* where = lnx::InterruptedCode(context, info);
  if (backend::on_failure != nullptr) backend::on_failure(code, backend::FailureAddressOf(where));
  EndProcess(code);
}

}  // namespace

volatile bool lnx::in_signal_handler = false;

// A trap the system refuses leaves its fault to the system: the run still ends, only without the
// report. Without a stack of its own the handler reports every fault but a stack overflow.
void lnx::StartFaultTrap() {
  lnx::NoteStackTop();
  dl_iterate_phdr(FindImage, nullptr);
  bool own_stack = lnx::HandleFaultsOn(signal_stack, sizeof signal_stack);

  struct sigaction action {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | (own_stack ? SA_ONSTACK : 0);
  sigemptyset(&action.sa_mask);
  for (int signo : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
    if (sigaction(signo, &action, nullptr) == 0) lnx::NoteHandledSignal(signo);
  }
}

// Addresses inside the program are shown as link-time addresses, which `addr2line -e hatchlet`
// turns into a source line; others show their low 32 bits.
uint32_t backend::FailureAddressOf(const void* code_address) {
  auto a = reinterpret_cast<uintptr_t>(code_address);
  if (a >= image_start && a < image_end) a -= image_bias;
  auto shown = static_cast<uint32_t>(a);
  return shown != 0 ? shown : 1;
}

}  // namespace hatchlet
