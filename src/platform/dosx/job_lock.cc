// Job locks: none. DOS runs one program at a time, so no other run can overlap this one.
#include "platform/platform.h"

namespace hatchlet {

bool LockJob(const ShortStr&) { return true; }

void UnlockJob() {}

}  // namespace hatchlet
