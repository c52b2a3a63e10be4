// What this build is: the options of a Linux program, text lines that a lone LF ends too, the
// host's paths and argument vector, the shell's quoting, a leak meter that counts the blocks in
// use, and stop requests that signals make.
#include "platform/backend.h"
#include "platform/linux/linux_internal.h"

namespace hatchlet {

constexpr backend::BuildTraits backend::kTraits = {
    .tag = "LNX",
    .program_name = "hatchlet",
    .interpreter = "/bin/sh",
    .takes_options = true,
    .line_feed_ends_line = true,
    .paths = PathStyle::kPosixHost,
    .command_line = CommandLineStyle::kArgumentVector,
    .quoting = QuotingStyle::kPosixShell,
    .stop_requested = lnx::StopWasRequested,
};

}  // namespace hatchlet
