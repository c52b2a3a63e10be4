// Processor exceptions become run-time failures: each is classified, given the address of the
// code that failed, and handed to the program's failure handler. The exception handler stays
// registered for the whole run; the C run time's abort becomes a failure of its own.
//
// OS/2 wants the registration record on the stack of the routine that registers it, and no frame
// of this layer lasts the whole run, so the record is static here; a build for OS/2 itself has to
// register it from the entry routine's frame.
#include <csignal>

#include "platform/backend.h"
#include "platform/os2/os2_internal.h"

namespace hatchlet {
namespace {

constexpr int32_t kNotAFault = 0;

volatile sig_atomic_t failing = 0;

int32_t Classify(ULONG exception) {
  switch (exception) {
    case XCPT_INTEGER_DIVIDE_BY_ZERO:
    case XCPT_FLOAT_DIVIDE_BY_ZERO:
      return errors::kDivisionByZero;
    case XCPT_UNABLE_TO_GROW_STACK:
      return errors::kStackOverflow;
    case XCPT_INTEGER_OVERFLOW:
      return errors::kArithmeticOverflow;
    case XCPT_FLOAT_OVERFLOW:
      return errors::kFloatOverflow;
    case XCPT_FLOAT_UNDERFLOW:
      return errors::kFloatUnderflow;
    case XCPT_FLOAT_INVALID_OPERATION:
    case XCPT_FLOAT_DENORMAL_OPERAND:
    case XCPT_FLOAT_INEXACT_RESULT:
    case XCPT_FLOAT_STACK_CHECK:
      return errors::kInvalidFloat;
    case XCPT_ACCESS_VIOLATION:
    case XCPT_ILLEGAL_INSTRUCTION:
    case XCPT_PRIVILEGED_INSTRUCTION:
      return errors::kProtectionFault;
    default:
      return kNotAFault;  // guard pages, signals, process ends: the system's business
  }
}

[[noreturn]] void Report(int32_t code, const void* where) {
  if (failing) DosExit(EXIT_PROCESS, static_cast<ULONG>(code));  // a fault while reporting one
  failing = 1;
  if (backend::on_failure != nullptr) backend::on_failure(code, backend::FailureAddressOf(where));
  EndProcess(code);
}

ULONG OnException(EXCEPTIONREPORTRECORD* report, EXCEPTIONREGISTRATIONRECORD*, CONTEXTRECORD*,
                  PVOID) {
  int32_t code = Classify(report->ExceptionNum);
  if (code == kNotAFault) return XCPT_CONTINUE_SEARCH;
  Report(code, report->ExceptionAddress);
}

void OnAbort(int) { Report(errors::kInvalidPointer, __builtin_return_address(0)); }

EXCEPTIONREGISTRATIONRECORD registration = {nullptr, OnException};

}  // namespace

void os2::StartFaultTrap() {
  static bool registered = false;  // a record in the chain twice would make it a loop
  if (!registered) DosSetExceptionHandler(&registration);
  registered = true;
  std::signal(SIGABRT, OnAbort);
}

}  // namespace hatchlet
