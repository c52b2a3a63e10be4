// The memory-leak meter: heap in use at the end of the run beyond what it was at the start.
#include "diag/diag.h"
#include "platform/platform.h"

namespace hatchlet {

MemoryMeter LeakMeter;

void MemoryMeter::Start() {
  reading = HeapMeterSample();
  stopped = false;
}

void MemoryMeter::Stop() {
  reading = HeapMeterSample() - reading;
  stopped = true;
}

int32_t MemoryMeter::Reading() {
  if (!stopped) Stop();
  return reading;
}

ShortStr MemoryMeter::ReadingText() { return IntToGroupedText(Reading()); }

void StartLeakMeter() { LeakMeter.Start(); }

}  // namespace hatchlet
