// Pieces of the POSIX host that both the host backend and the stand-in layers under the OS2 and
// DPMI backends need: a signal-safe local time and the registers of an interrupted context.
#pragma once

#include <signal.h>
#include <time.h>

#include <cstdint>

namespace hatchlet::posix {

struct CivilTime {
  int year;  // all four digits
  int month;
  int day;
  int weekday;  // 0 = Sunday
  int hour;
  int minute;
  int second;
};

// The civil date and time of t shifted by a fixed offset from UTC: what localtime_r gives, but
// safe in a signal handler.
CivilTime CivilTimeAtOffset(time_t t, long utc_offset_seconds);

// The moment that a local date and time names, by the host's rules of that day (the weekday is
// not looked at); false for one that the host cannot name.
bool TimeOfCivil(const CivilTime& local, time_t& t);

// The stack pointer and the code address of the context a signal handler interrupted; 0 and the
// fault address where the architecture is not known.
uintptr_t InterruptedStackPointer(const void* ucontext);
const void* InterruptedCode(const void* ucontext, const siginfo_t* info);

}  // namespace hatchlet::posix
