// Standard output through DosWrite on handle 1, unbuffered, so that a terminal shows each line at
// once and nothing waits to be written before a child starts or the process ends.
#include "platform/backend.h"
#include "platform/os2/os2_internal.h"

namespace hatchlet {
namespace {

constexpr HFILE kStandardOutput = 1;

}  // namespace

void WriteStandardOutput(const uint8_t* bytes, int count) {
  while (count > 0) {
    ULONG written = 0;
    APIRET rc =
        DosWrite(kStandardOutput, const_cast<uint8_t*>(bytes), static_cast<ULONG>(count), &written);
    if (rc != NO_ERROR || written == 0) return;  // a closed or broken output is not ours to mend
    bytes += written;
    count -= static_cast<int>(written);
  }
}

}  // namespace hatchlet
