// The local date and time, read so that a failure reported from a signal handler can date its
// report too.
#include "platform/backend.h"
#include "platform/linux/linux_internal.h"
#include "platform/linux/local_time.h"

namespace hatchlet {
namespace {

lnx::LocalTime Now() { return lnx::LocalNow(lnx::in_signal_handler); }

}  // namespace

// The offset from UTC is known from here on, should a signal handler need it.
void lnx::StartClock() { Now(); }

ClockMoment ReadDate() {
  lnx::LocalTime now = Now();
  return ClockMoment{{now.year, now.month, now.day, 0, 0, 0}, now.weekday};
}

ClockMoment ReadMoment() {
  lnx::LocalTime now = Now();
  return ClockMoment{{now.year, now.month, now.day, now.hour, now.minute, now.second}, now.weekday};
}

ClockTime ReadTime() {
  lnx::LocalTime now = Now();
  return ClockTime{now.hour, now.minute, now.second, now.hundredths};
}

}  // namespace hatchlet
