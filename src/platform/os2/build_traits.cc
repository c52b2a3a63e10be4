// What this build is: drive paths, a command tail split as Windows splits its line, CMD.EXE's
// quoting, which is cmd.exe's, and the extensions it tries, a leak meter that counts the blocks
// in use, and no stop requests: Ctrl-C, Ctrl-Break and DosKillProcess end the process as the
// system ends it.
#include "platform/backend.h"

namespace hatchlet {

namespace {

const char* const kProgramExtensions[] = {".COM", ".EXE", ".CMD", nullptr};

}  // namespace

constexpr backend::BuildTraits backend::kTraits = {.tag = "OS2",
                                                   .program_extensions = kProgramExtensions};

}  // namespace hatchlet
