// What this build is: 32-bit integers, no options, and a leak meter that counts the blocks in use.
#include "platform/platform.h"

namespace hatchlet {

int IntegerBits() { return 32; }

bool TakesOptions() { return false; }

int32_t HeapMeterSample() { return HeapInUse(); }

}  // namespace hatchlet
