// What this build is: 32-bit integers, no options, a leak meter that counts the blocks in use,
// text lines that end at CR alone, and no requests to stop.
#include "platform/platform.h"

namespace hatchlet {

int IntegerBits() { return 32; }

bool TakesOptions() { return false; }

int32_t HeapMeterSample() { return HeapInUse(); }

bool LineFeedEndsLine() { return false; }

bool StopRequested() { return false; }

}  // namespace hatchlet
