// The program that COMMAND.COM would start for a runstring, for a check that runs nothing: it
// honours no quotes, and looks in the current directory and along PATH.
#include "platform/drives/drives.h"

namespace hatchlet {
namespace {

const char* const kProgramExtensions[] = {".COM", ".EXE", ".BAT", nullptr};

}  // namespace

ProgramSearch FindCommandProgram(const ShortStr& command, ShortStr& word, ShortStr& path) {
  return backend::FindDosStyleProgram(command, false, kProgramExtensions, word, path);
}

}  // namespace hatchlet
