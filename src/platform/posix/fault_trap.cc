// Hardware faults become run-time failures: each is classified, given the address of the code
// that failed, and handed to the program's failure handler, on a stack of its own so that a
// stack overflow can be reported too.
#include <link.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>

#include "platform/backend.h"
#include "platform/posix/host_support.h"
#include "platform/posix/posix_internal.h"

namespace hatchlet {
namespace {

// A fault this close to the stack pointer, or inside the stack's reserve, is the stack running out.
constexpr uintptr_t kStackSlack = 64 * 1024;

alignas(16) uint8_t signal_stack[64 * 1024];
uintptr_t stack_top = 0;
uintptr_t stack_reserve = 0;  // 0 when unlimited
uintptr_t image_bias = 0;     // load address minus link address of the program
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
  auto fault = reinterpret_cast<uintptr_t>(info->si_addr);
  uintptr_t sp = posix::InterruptedStackPointer(context);
  if (sp != 0 && fault + kStackSlack >= sp && fault <= sp + kStackSlack) return true;
  return stack_reserve != 0 && fault <= stack_top &&
         fault + stack_reserve + kStackSlack >= stack_top;
}

int32_t Classify(int signo, const siginfo_t* info, const void* context) {
  switch (signo) {
    case SIGFPE:
      switch (info->si_code) {
        case FPE_INTOVF:
          return backend::kArithmeticOverflow;
        case FPE_FLTOVF:
          return backend::kFloatOverflow;
        case FPE_FLTUND:
          return backend::kFloatUnderflow;
        case FPE_FLTINV:
        case FPE_FLTRES:
        case FPE_FLTSUB:
          return backend::kInvalidFloat;
        default:
          return backend::kDivisionByZero;
      }
    case SIGABRT:
      return backend::kInvalidPointer;  // the C library aborts on a corrupted heap
    case SIGSEGV:
    case SIGBUS:
      return IsStackOverflow(info, context) ? backend::kStackOverflow : backend::kProtectionFault;
    default:
      return backend::kProtectionFault;
  }
}

void OnFault(int signo, siginfo_t* info, void* context) {
  int32_t code = Classify(signo, info, context);
  if (failing) _exit(code);  // a fault while reporting one: give up quietly
  failing = 1;
  posix::in_signal_handler = true;
  const void* where = posix::InterruptedCode(context, info);
  if (backend::on_failure != nullptr) backend::on_failure(code, backend::FailureAddressOf(where));
  EndProcess(code);
}

}  // namespace

volatile bool posix::in_signal_handler = false;

void posix::StartFaultTrap() {
  int local = 0;
  stack_top = reinterpret_cast<uintptr_t>(&local);
  struct rlimit limit {};
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    stack_reserve = static_cast<uintptr_t>(limit.rlim_cur);
  }
  dl_iterate_phdr(FindImage, nullptr);

  stack_t alternate{};
  alternate.ss_sp = signal_stack;
  alternate.ss_size = sizeof signal_stack;
  sigaltstack(&alternate, nullptr);

  struct sigaction action {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signo : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
    sigaction(signo, &action, nullptr);
    posix::NoteHandledSignal(signo);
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

bool FindSourcePosition(uint32_t, ShortStr&, int32_t&) { return false; }

}  // namespace hatchlet
