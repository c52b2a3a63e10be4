// What COMMAND.COM makes of a runstring, for a check that runs nothing: it honours no quotes,
// and looks for the program it starts in the current directory and along PATH. The job's values
// are not in the processor's environment in this build.
#include "platform/backend.h"

namespace hatchlet {
namespace {

const char* const kProgramExtensions[] = {".COM", ".EXE", ".BAT", nullptr};

}  // namespace

QuotingStyle InterpreterQuoting() { return QuotingStyle::kDosCommand; }

ShortStr QuotedVariable(const ShortStr&) { return ShortStr(); }

ProgramSearch FindCommandProgram(const ShortStr& command, ShortStr& word, ShortStr& path) {
  char path_list[ShortStr::kCapacity + 1];
  ShortStr value = EnvValue("PATH");
  for (int i = 1; i <= value.Length(); ++i) path_list[i - 1] = static_cast<char>(value[i]);
  path_list[value.Length()] = '\0';
  return backend::FindDosStyleProgram(command, false, kProgramExtensions, path_list, word, path);
}

}  // namespace hatchlet
