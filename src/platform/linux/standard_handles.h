// The standard handles of a process on the host.
#pragma once

namespace hatchlet::lnx {

// Opens /dev/null in the place of each closed standard handle: a closed one would be handed to
// the next file opened, and console output would then land in that file.
void OccupyClosedStandardHandles();

}  // namespace hatchlet::lnx
