// What this build is: a Linux program with its manual pages, the host's paths and argument
// vector, the shell's quoting, a leak meter that counts the blocks in
// use, and stop requests that signals make.
#include "platform/backend.h"
#include "platform/linux/linux_internal.h"

namespace hatchlet {

constexpr backend::BuildTraits backend::kTraits = {
    .tag = "LNX",
    .program_name = "hatchlet",
    .interpreter = "/bin/sh",
    .manuals = "manual pages: hatchlet(1), hatchlet-check(1)",
    .check_manual = "manual page: hatchlet-check(1)",
    .paths = PathStyle::kPosixHost,
    .command_line = CommandLineStyle::kArgumentVector,
    .quoting = QuotingStyle::kPosixShell,
    .stop_requested = lnx::StopWasRequested,
};

}  // namespace hatchlet
