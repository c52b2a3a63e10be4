// Standard output through INT 21h function 40h on handle 1, unbuffered, so that a terminal shows
// each line at once and nothing waits to be written before a child starts or the process ends.
#include "platform/backend.h"
#include "platform/dosx/dosx_internal.h"

namespace hatchlet {
namespace {

constexpr uint16_t kStandardOutput = 1;

}  // namespace

void WriteStandardOutput(const uint8_t* bytes, int count) {
  while (count > 0) {
    DosRegisters r;
    r.eax = dosx::Ax(0x40, 0);
    r.ebx = kStandardOutput;
    r.ecx = static_cast<uintptr_t>(count);
    r.edx = reinterpret_cast<uintptr_t>(bytes);
    if (!dosx::Dos(r) || r.eax == 0) return;  // a closed or broken output is not ours to mend
    bytes += r.eax;
    count -= static_cast<int>(r.eax);
  }
}

}  // namespace hatchlet
