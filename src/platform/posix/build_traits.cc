// What this build is: 32-bit integers, the options of a Linux program, and a leak meter that
// counts the blocks in use.
#include "platform/platform.h"

namespace hatchlet {

int IntegerBits() { return 32; }

bool TakesOptions() { return true; }

int32_t HeapMeterSample() { return HeapInUse(); }

}  // namespace hatchlet
