// The local date and time, read so that a failure reported from a signal handler can date its
// report too.
#include "platform/backend.h"
#include "platform/host/local_time.h"
#include "platform/posix/posix_internal.h"

namespace hatchlet {
namespace {

host::LocalTime Now() { return host::LocalNow(posix::in_signal_handler); }

}  // namespace

// The offset from UTC is known from here on, should a signal handler need it.
void posix::StartClock() { Now(); }

ClockDate ReadDate() {
  host::LocalTime now = Now();
  return ClockDate{now.year, now.month, now.day, now.weekday};
}

ClockMoment ReadMoment() {
  host::LocalTime now = Now();
  return ClockMoment{{now.year, now.month, now.day, now.hour, now.minute, now.second}, now.weekday};
}

ClockTime ReadTime() {
  host::LocalTime now = Now();
  return ClockTime{now.hour, now.minute, now.second, now.hundredths};
}

}  // namespace hatchlet
