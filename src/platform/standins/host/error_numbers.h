// The error numbers in which the stand-ins answer: DOS's, as the host layer maps host errno
// values to them.
#pragma once

#include "platform/host/dos_errors.h"

namespace standin {

using namespace hatchlet::host::dos_errors;  // NOLINT(build/namespaces): the stand-ins' own numbers

}  // namespace standin
