// Local time, read safely while a fault is being reported.
#include "standins/host/host_clock.h"

#include "standins/host/host_faults.h"

namespace standin {
namespace {

ClockReading replaced_clock = nullptr;

// Read once at load, so that the offset from UTC is known before any fault.
[[maybe_unused]] const LocalTime kLoadTime = LocalTimeOf(time(nullptr));

}  // namespace

LocalTime LocalTimeOf(time_t t) { return hatchlet::lnx::LocalTimeOf(t, InFault()); }

LocalTime LocalNow() {
  if (replaced_clock != nullptr) return replaced_clock();
  return hatchlet::lnx::LocalNow(InFault());
}

bool HostTimeOf(const LocalTime& local, time_t& t) {
  // The second before 1970 is no date of these systems.
  return hatchlet::lnx::TimeOfLocal(local, t);
}

void ReplaceClock(ClockReading reading) { replaced_clock = reading; }

}  // namespace standin
