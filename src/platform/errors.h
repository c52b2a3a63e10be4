// What a failed call of the system tells, the one error value that backends hand on.
//
// Backend: SystemReason (drives/system_reason.cc for OS2 and DPMI). The numbers are those of
// rules/error_numbers.h.
#pragma once

#include <cstdint>

#include "platform/rules/error_numbers.h"
#include "text/text.h"

namespace hatchlet {

// `dos` is the number that the program reports (the pending error, the exit report's table):
// DOS's own, or the one closest to what the system said. `system` is the system's own error
// (errno, GetLastError, an OS/2 return code, the AX of a DOS call), 0 where the program itself
// refused (a FIFO where a file should be) or nothing failed.
struct SystemError {
  constexpr SystemError() = default;
  // A number alone: the program's own refusal, without an error of the system behind it.
  constexpr SystemError(int32_t dos_number, int32_t system_error = 0)  // NOLINT: a number alone
      : dos(dos_number), system(system_error) {}

  bool Failed() const { return dos != errors::kNoError || system != 0; }

  int32_t dos = errors::kNoError;
  int32_t system = 0;
};

// The system's own words for its error ("No such file or directory"), as it would show them;
// empty when `system` is 0 or the system has none.
ShortStr SystemReason(const SystemError& error);

}  // namespace hatchlet
