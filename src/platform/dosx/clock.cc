// The local date and time from INT 21h functions 2Ah and 2Ch, which DOS reads in two calls.
#include "platform/backend.h"
#include "platform/dosx/dosx_internal.h"

namespace hatchlet {
namespace {

bool Earlier(const ClockTime& a, const ClockTime& b) {
  if (a.hour != b.hour) return a.hour < b.hour;
  if (a.minute != b.minute) return a.minute < b.minute;
  if (a.second != b.second) return a.second < b.second;
  return a.hundredths < b.hundredths;
}

}  // namespace

ClockMoment ReadDate() {
  DosRegisters r;
  r.eax = dosx::Ax(0x2A, 0);
  dosx::Dos(r);
  return ClockMoment{{dosx::Word16(r.ecx), dosx::Ah(r.edx), dosx::Al(r.edx), 0, 0, 0},
                     dosx::Al(r.eax)};
}

ClockTime ReadTime() {
  DosRegisters r;
  r.eax = dosx::Ax(0x2C, 0);
  dosx::Dos(r);
  return ClockTime{dosx::Ah(r.ecx), dosx::Al(r.ecx), dosx::Ah(r.edx), dosx::Al(r.edx)};
}

// The date comes between two readings of the time. When the second is the earlier, midnight
// passed between them and the date may be either day's; read after the second, it is the
// second's.
ClockMoment ReadMoment() {
  ClockTime first = ReadTime();
  ClockMoment moment = ReadDate();
  ClockTime time = ReadTime();
  if (Earlier(time, first)) moment = ReadDate();
  moment.local.hour = time.hour;
  moment.local.minute = time.minute;
  moment.local.second = time.second;
  return moment;
}

}  // namespace hatchlet
