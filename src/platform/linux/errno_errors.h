// The DOS error number closest to a host errno, for the Linux backend, which folds it into the
// numbers the program's messages know, and for the stand-ins, which answer in DOS's numbers.
#pragma once

#include <cstdint>

#include "platform/rules/error_numbers.h"

namespace hatchlet::lnx {

// `fallback` for an errno that none of them stands for.
int32_t DosErrorOfErrno(int e, int32_t fallback);

}  // namespace hatchlet::lnx
