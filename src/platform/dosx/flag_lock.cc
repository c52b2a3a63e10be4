// The job's lock on its flag file: none. DOS runs one program at a time, so no other run can
// overlap this one. The date of an open file comes from INT 21h function 5700h.
#include "platform/dosx/dosx_internal.h"
#include "platform/drives/drives.h"

namespace hatchlet {

backend::FlagLock backend::LockFlagFile(Handle, const ShortStr&) { return FlagLock::kNotNeeded; }

void backend::UnlockFlagFile(Handle) {}

// The same bit layout as a packed file time: date high (DX), time low (CX).
bool backend::FileDateOf(Handle h, PackedFileTime& when, SystemError& error) {
  DosRegisters r;
  r.eax = dosx::Ax(0x57, 0);
  r.ebx = static_cast<uintptr_t>(h);
  if (!dosx::Dos(r)) {
    error = dosx::ErrorOf(r.eax, errors::kInvalidHandle);
    return false;
  }
  when = static_cast<PackedFileTime>(static_cast<uint32_t>(dosx::Word16(r.edx)) << 16 |
                                     dosx::Word16(r.ecx));
  return true;
}

}  // namespace hatchlet
