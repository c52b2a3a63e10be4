// Processor exceptions become run-time failures: a handler of the DPMI host's for each exception
// classifies it and hands it, with the address of the code that failed, to the program's failure
// handler. The C run time's abort becomes a failure of its own.
#include <csignal>

#include "platform/backend.h"
#include "platform/dosx/dosx_internal.h"

namespace hatchlet {
namespace {

constexpr uint8_t kTrapped[] = {
    kExceptionDivide,     kExceptionOverflow,          kExceptionInvalidOpcode,
    kExceptionStack,      kExceptionGeneralProtection, kExceptionPageFault,
    kExceptionCoprocessor};

volatile sig_atomic_t failing = 0;

int32_t Classify(uint8_t exception) {
  switch (exception) {
    case kExceptionDivide:
      return errors::kDivisionByZero;
    case kExceptionOverflow:
      return errors::kArithmeticOverflow;
    case kExceptionStack:
      return errors::kStackOverflow;
    case kExceptionCoprocessor:
      return errors::kInvalidFloat;
    default:
      return errors::kProtectionFault;
  }
}

[[noreturn]] void Report(int32_t code, const void* where) {
  if (failing) EndProcess(code);  // a fault while reporting one: give up quietly
  failing = 1;
  if (backend::on_failure != nullptr) backend::on_failure(code, backend::FailureAddressOf(where));
  EndProcess(code);
}

void OnException(uint8_t exception, DpmiExceptionFrame& frame) {
  Report(Classify(exception), reinterpret_cast<const void*>(frame.eip));
}

void OnAbort(int) { Report(errors::kInvalidPointer, __builtin_return_address(0)); }

}  // namespace

void dosx::StartFaultTrap() {
  for (uint8_t exception : kTrapped) {
    DosRegisters r;
    r.eax = 0x0203;
    r.ebx = exception;
    r.edx = reinterpret_cast<uintptr_t>(&OnException);
    Int31(r);
  }
  std::signal(SIGABRT, OnAbort);
}

}  // namespace hatchlet
