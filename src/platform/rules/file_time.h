// File time stamps packed into 32 bits, as DOS and OS/2 keep them, and back: pure bit work, the
// same in every build.
#pragma once

#include <cstdint>

#include "text/text.h"

namespace hatchlet {

// Date in the high 16 bits, time in the low 16 bits: year-1980:7 month:4 day:5 hour:5 min:6
// sec/2:5.
using PackedFileTime = int32_t;
inline constexpr PackedFileTime kMissingFile = -1;

// Dates the format cannot hold are pinned to its ends (1980-01-01 00:00:00, 2107-12-31 23:59:58),
// which are never today.
PackedFileTime PackFileTime(const DateParts& d);
// Without checking ranges: kMissingFile unpacks to a date that never equals a real one.
DateParts UnpackFileTime(PackedFileTime t);

}  // namespace hatchlet
