// The local date and time from INT 21h functions 2Ah and 2Ch.
#include "platform/backend.h"
#include "platform/dosx/dosx_internal.h"

namespace hatchlet {

ClockDate ReadDate() {
  DosRegisters r;
  r.eax = dosx::Ax(0x2A, 0);
  dosx::Dos(r);
  return ClockDate{dosx::Word16(r.ecx), dosx::Ah(r.edx), dosx::Al(r.edx), dosx::Al(r.eax)};
}

ClockTime ReadTime() {
  DosRegisters r;
  r.eax = dosx::Ax(0x2C, 0);
  dosx::Dos(r);
  return ClockTime{dosx::Ah(r.ecx), dosx::Al(r.ecx), dosx::Ah(r.edx), dosx::Al(r.edx)};
}

}  // namespace hatchlet
