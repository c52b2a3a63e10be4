// What this build is: 16-bit integers, no options, and a leak meter that can only see the free
// heap, which the DPMI host reports (INT 31h function 0500h).
#include "platform/backend.h"
#include "platform/dosx/dosx_internal.h"

namespace hatchlet {

int IntegerBits() { return 16; }

bool TakesOptions() { return false; }

int32_t HeapMeterSample() {
  DpmiFreeMemory info{};
  DosRegisters r;
  r.eax = 0x0500;
  r.edi = reinterpret_cast<uintptr_t>(&info);
  Int31(r);
  return -static_cast<int32_t>(info.largest_free_block);
}

}  // namespace hatchlet
