// What this build is: drive paths, Windows' command line, cmd.exe's quoting (its /c takes outer
// quotes away) and the extensions it tries, a leak meter that counts the blocks in use, and no
// requests to stop.
#include "platform/backend.h"

namespace hatchlet {

namespace {

const char* const kProgramExtensions[] = {".COM", ".EXE", ".BAT", ".CMD", nullptr};

}  // namespace

constexpr backend::BuildTraits backend::kTraits = {
    .tag = "W32",
    .manuals =
        "text manuals beside the program: hatchlet-w32.txt, hatchlet.txt, hatchlet-check.txt",
    .strips_outer_quotes = true,
    .interpreter_is_image = true,
    .program_extensions = kProgramExtensions};

}  // namespace hatchlet
