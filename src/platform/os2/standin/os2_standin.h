// Shared parts of the OS/2 stand-in's files.
#pragma once

#include <cstdint>

#include "platform/os2/standin/doscalls.h"

namespace os2_standin {

// The OS/2 return code for an error number of the host layer.
APIRET FromHost(uint32_t error);
// The process information block, built afresh whenever the host layer starts over.
PIB& ProcessBlock();

}  // namespace os2_standin
