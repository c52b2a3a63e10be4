// The error numbers in which the stand-ins answer: DOS's, from the program's one table, and the
// one closest to a host errno, as the Linux backend maps it.
#pragma once

#include "platform/linux/errno_errors.h"
#include "platform/rules/error_numbers.h"

namespace standin {

using namespace hatchlet::errors;  // NOLINT(build/namespaces): the stand-ins' own numbers
using hatchlet::lnx::DosErrorOfErrno;

}  // namespace standin
