// INT 31h, the DPMI host's services: segment bases, processor exception handlers and free
// memory; and INT 2Fh, which gives the rest of a time slice away. Host faults reach the
// exception handlers as the processor's exceptions.
#include <time.h>

#include <cstring>

#include "standins/dosx/dosx_standin.h"
#include "standins/host/host_faults.h"

namespace dosx_standin {
namespace {

constexpr uint32_t kInvalidValue = 0x8021;
constexpr uint32_t kInvalidSelector = 0x8022;
constexpr uint32_t kPageSize = 4096;
constexpr uint16_t kCodeSelector = 0x00B7;
constexpr uint16_t kDataSelector = 0x00BF;
constexpr int kExceptions = 0x20;

DpmiExceptionHandler handlers[kExceptions] = {};

uint8_t ExceptionOf(standin::Fault fault) {
  switch (fault) {
    case standin::Fault::kDivideError:
      return kExceptionDivide;
    case standin::Fault::kOverflow:
      return kExceptionOverflow;
    case standin::Fault::kInvalidOpcode:
      return kExceptionInvalidOpcode;
    case standin::Fault::kStackFault:
      return kExceptionStack;
    case standin::Fault::kFloatDivide:
    case standin::Fault::kFloatOverflow:
    case standin::Fault::kFloatUnderflow:
    case standin::Fault::kFloatInvalid:
      return kExceptionCoprocessor;
    case standin::Fault::kProtection:
      break;
  }
  return kExceptionGeneralProtection;
}

void Dispatch(const standin::FaultReport& fault) {
  uint8_t exception = ExceptionOf(fault.fault);
  DpmiExceptionHandler handler = handlers[exception];
  if (handler == nullptr) return;
  DpmiExceptionFrame frame = {
      0, reinterpret_cast<uintptr_t>(fault.code), kCodeSelector, 0, fault.stack, kDataSelector};
  handler(exception, frame);
}

void GetSegmentBase(DosRegisters& r) {
  uintptr_t base = SelectorBase(static_cast<uint16_t>(r.ebx & 0xFFFF));
  if (base == 0) return Fail(r, kInvalidSelector);
  r.ecx = 0;
  r.edx = base;
  Succeed(r);
}

void SetExceptionHandler(DosRegisters& r) {
  uint8_t exception = Low(r.ebx);
  if (exception >= kExceptions) return Fail(r, kInvalidValue);
  handlers[exception] = reinterpret_cast<DpmiExceptionHandler>(r.edx);
  standin::CatchFaults(Dispatch);
  Succeed(r);
}

void GetFreeMemory(DosRegisters& r) {
  auto* info = reinterpret_cast<DpmiFreeMemory*>(r.edi);
  std::memset(info, 0xFF, sizeof *info);  // what the host cannot tell
  uint32_t free = FreeMemoryBytes();
  info->largest_free_block = free;
  info->free_pages = free / kPageSize;
  Succeed(r);
}

}  // namespace

}  // namespace dosx_standin

void Int31(DosRegisters& r) {
  using namespace dosx_standin;  // NOLINT(build/namespaces): the table of functions below
  switch (r.eax & 0xFFFF) {
    case 0x0006:
      return GetSegmentBase(r);
    case 0x0203:
      return SetExceptionHandler(r);
    case 0x0500:
      return GetFreeMemory(r);
    default:
      return Fail(r, 0x8001);  // unsupported function
  }
}

void Int2F(DosRegisters& r) {
  constexpr long kTimeSliceNanoseconds = 10 * 1000 * 1000;
  if ((r.eax & 0xFFFF) != 0x1680) return;  // no other multiplex service is there
  struct timespec slice = {0, kTimeSliceNanoseconds};
  nanosleep(&slice, nullptr);
  r.eax &= ~uintptr_t{0xFF};
}
