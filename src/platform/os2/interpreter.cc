// The program that CMD.EXE would start for a runstring, for a check that runs nothing.
#include "platform/drives/drives.h"

namespace hatchlet {
namespace {

const char* const kProgramExtensions[] = {".COM", ".EXE", ".CMD", nullptr};

}  // namespace

ProgramSearch FindCommandProgram(const ShortStr& command, ShortStr& word, ShortStr& path) {
  return backend::FindDosStyleProgram(command, true, kProgramExtensions, word, path);
}

}  // namespace hatchlet
