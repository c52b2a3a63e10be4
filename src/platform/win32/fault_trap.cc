// Hardware faults become run-time failures: each exception that nothing handled is classified,
// given the address of the code that failed, and handed to the program's failure handler on a
// stack of its own, so that a stack overflow can be reported too. The system's own crash dialog
// and message stay off, so that an unattended run ends with the report and its exit code.
#include <windows.h>

#include <csignal>
#include <cstdint>

#include "platform/backend.h"
#include "platform/win32/win32_internal.h"

namespace hatchlet {
namespace {

// Stack kept back after an overflow for the system's exception dispatch and the filter, which
// only switches to the report's own stack. Wine does not honour it; the switch makes do.
constexpr ULONG kStackGuarantee = 16 * 1024;
// The report, its file writes and the system's calls beneath them.
constexpr SIZE_T kReportStackCommit = 64 * 1024;
constexpr SIZE_T kReportStackReserve = 256 * 1024;

volatile LONG failing = 0;
LPVOID report_fiber = nullptr;
int32_t pending_code = 0;
const void* pending_address = nullptr;

int32_t Classify(DWORD exception) {
  switch (exception) {
    case EXCEPTION_STACK_OVERFLOW:
      return errors::kStackOverflow;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
      return errors::kDivisionByZero;
    case EXCEPTION_INT_OVERFLOW:
      return errors::kArithmeticOverflow;
    case EXCEPTION_FLT_OVERFLOW:
      return errors::kFloatOverflow;
    case EXCEPTION_FLT_UNDERFLOW:
      return errors::kFloatUnderflow;
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_STACK_CHECK:
      return errors::kInvalidFloat;
    default:
      return errors::kProtectionFault;
  }
}

[[noreturn]] void ReportNow(int32_t code, const void* where) {
  if (backend::on_failure != nullptr) backend::on_failure(code, backend::FailureAddressOf(where));
  EndProcess(code);
}

void WINAPI ReportOnOwnStack(void*) { ReportNow(pending_code, pending_address); }

[[noreturn]] void Report(int32_t code, const void* where) {
  // A fault while reporting one: give up quietly.
  if (InterlockedExchange(&failing, 1) != 0) ExitProcess(static_cast<UINT>(code));
  pending_code = code;
  pending_address = where;
  // After a stack overflow only a few hundred bytes may be left; switching needs fewer.
  if (report_fiber != nullptr) SwitchToFiber(report_fiber);
  ReportNow(code, where);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  Report(Classify(record->ExceptionCode), record->ExceptionAddress);
}

// The C runtime aborts on failures it finds in its own state.
void OnAbort(int) { Report(errors::kInvalidPointer, __builtin_return_address(0)); }

// Not every system has it; without it the report after a stack overflow has less room.
void GuaranteeStack() {
  using GuaranteeFunction = BOOL(WINAPI*)(PULONG);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return;
  auto guarantee = reinterpret_cast<GuaranteeFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetThreadStackGuarantee")));
  ULONG size = kStackGuarantee;
  if (guarantee != nullptr) guarantee(&size);
}

// Made ready at start-up, when there is stack to spare; without it the report runs in place.
void PrepareReportStack() {
  if (ConvertThreadToFiber(nullptr) == nullptr && GetLastError() != ERROR_ALREADY_FIBER) return;
  report_fiber =
      CreateFiberEx(kReportStackCommit, kReportStackReserve, 0, ReportOnOwnStack, nullptr);
}

}  // namespace

void win32::StartFaultTrap() {
  SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX |
               SEM_NOOPENFILEERRORBOX);
  GuaranteeStack();
  PrepareReportStack();
  SetUnhandledExceptionFilter(OnUnhandledException);
  std::signal(SIGABRT, OnAbort);
}

}  // namespace hatchlet
