// DosSetExceptionHandler and DosUnsetExceptionHandler on the host: the host's fault signals come
// to the registered handlers as OS/2 exceptions, newest handler first. Nothing repairs a fault
// here, so a handler that answers XCPT_CONTINUE_EXECUTION is passed over like one that goes on
// searching; after the last one the process ends as the host ends it.
#define INCL_DOS
#include <os2.h>

#include "standins/host/host_faults.h"

namespace {

constexpr uintptr_t kUnknownAccess = 0;

EXCEPTIONREGISTRATIONRECORD* chain = nullptr;

ULONG ExceptionOf(standin::Fault fault) {
  switch (fault) {
    case standin::Fault::kDivideError:
      return XCPT_INTEGER_DIVIDE_BY_ZERO;
    case standin::Fault::kOverflow:
      return XCPT_INTEGER_OVERFLOW;
    case standin::Fault::kInvalidOpcode:
      return XCPT_ILLEGAL_INSTRUCTION;
    case standin::Fault::kStackFault:
      return XCPT_UNABLE_TO_GROW_STACK;
    case standin::Fault::kFloatDivide:
      return XCPT_FLOAT_DIVIDE_BY_ZERO;
    case standin::Fault::kFloatOverflow:
      return XCPT_FLOAT_OVERFLOW;
    case standin::Fault::kFloatUnderflow:
      return XCPT_FLOAT_UNDERFLOW;
    case standin::Fault::kFloatInvalid:
      return XCPT_FLOAT_INVALID_OPERATION;
    case standin::Fault::kProtection:
      break;
  }
  return XCPT_ACCESS_VIOLATION;
}

void Dispatch(const standin::FaultReport& fault) {
  EXCEPTIONREPORTRECORD report = {};
  report.ExceptionNum = ExceptionOf(fault.fault);
  report.ExceptionAddress = const_cast<void*>(fault.code);
  if (report.ExceptionNum == XCPT_ACCESS_VIOLATION) {
    report.cParameters = 2;
    report.ExceptionInfo[0] = kUnknownAccess;
    report.ExceptionInfo[1] = reinterpret_cast<uintptr_t>(fault.data);
  }
  CONTEXTRECORD context = {0, reinterpret_cast<uintptr_t>(fault.code), fault.stack};
  for (EXCEPTIONREGISTRATIONRECORD* r = chain; r != nullptr; r = r->prev_structure) {
    r->ExceptionHandler(&report, r, &context, nullptr);
  }
}

}  // namespace

APIRET DosSetExceptionHandler(EXCEPTIONREGISTRATIONRECORD* pERegRec) {
  if (pERegRec == nullptr || pERegRec->ExceptionHandler == nullptr) return ERROR_INVALID_PARAMETER;
  pERegRec->prev_structure = chain;
  chain = pERegRec;
  standin::CatchFaults(Dispatch);
  return NO_ERROR;
}

APIRET DosUnsetExceptionHandler(EXCEPTIONREGISTRATIONRECORD* pERegRec) {
  for (EXCEPTIONREGISTRATIONRECORD** link = &chain; *link != nullptr;
       link = &(*link)->prev_structure) {
    if (*link != pERegRec) continue;
    *link = pERegRec->prev_structure;
    if (chain == nullptr) standin::CatchFaults(nullptr);
    return NO_ERROR;
  }
  return ERROR_INVALID_PARAMETER;
}
