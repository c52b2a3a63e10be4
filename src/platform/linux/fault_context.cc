/*
 * Tells a stack overflow from other faults, using registers in the saved signal context and two
 * numbers noted at start. NoteStackTop records these; StackRanOut later compares against them
 * inside the handler. Until then only nearness to the stack pointer counts.
 */
#include "platform/linux/fault_context.h"

#include <sys/resource.h>
#include <ucontext.h>

namespace hatchlet::lnx {
namespace {

constexpr uintptr_t kStackSlack = 64 * 1024;

uintptr_t stack_top = 0;
uintptr_t stack_reserve = 0;  // 0 when unlimited

}  // namespace

uintptr_t InterruptedStackPointer(const void* ucontext) {
  const auto* uc = static_cast<const ucontext_t*>(ucontext);
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__i386__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_ESP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.sp);
#else
  (void)uc;
  return 0;
#endif
}

const void* InterruptedCode(const void* ucontext, [[maybe_unused]] const siginfo_t* info) {
  const auto* uc = static_cast<const ucontext_t*>(ucontext);
#if defined(__x86_64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return info->si_addr;
#endif
}

// This call's frame stands for the top: the caller's lies a few bytes above it, well within
// kStackSlack.
void NoteStackTop() {
  int local = 0;
  stack_top = reinterpret_cast<uintptr_t>(&local);
  struct rlimit limit {};
  // A failed query leaves the reserve 0, which turns off the second test in StackRanOut.
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    stack_reserve = static_cast<uintptr_t>(limit.rlim_cur);
  }
}

bool StackRanOut(uintptr_t fault_address, uintptr_t stack_pointer) {
  // Slack is added, not subtracted, so a fault near address 0 cannot wrap below zero.
  if (stack_pointer != 0 && fault_address + kStackSlack >= stack_pointer &&
      fault_address <= stack_pointer + kStackSlack) {
    return true;
  }
  // With an 8 MiB limit, this accepts addresses from the noted top down to 8 MiB + 64 KiB below
  // it, even when the stack pointer is 0.
  return stack_reserve != 0 && fault_address <= stack_top &&
         fault_address + stack_reserve + kStackSlack >= stack_top;
}

// The buffer must outlive every later fault, and the setting holds for the calling thread alone.
bool HandleFaultsOn(uint8_t* stack, size_t size) {
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = size;
  return sigaltstack(&alternate, nullptr) == 0;
}

}  // namespace hatchlet::lnx
