// The error numbers in which the stand-ins answer: DOS's, as the Linux backend maps host errno
// values to them.
#pragma once

#include "platform/linux/dos_errors.h"

namespace standin {

using namespace hatchlet::lnx::dos_errors;  // NOLINT(build/namespaces): the stand-ins' own numbers

}  // namespace standin
