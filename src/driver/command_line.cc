// The run's command line: the options before the configs (in the build that takes them), the
// usage rule of the first config, and the texts of the usage and of --help.
#include "diag/diag.h"
#include "driver/driver.h"

namespace hatchlet {

// Splits the arguments into leading options and the configs after them. ReadRunCommandLine
// classifies one argument at a time until a config or "--" ends the options, then records where
// the configs begin and how many there are. Characters count from 1, so argument[1] is the first
// one, and a lone "-" is a config.
RunArgument RunArgumentOf(const ShortStr& argument) {
  if (!TakesOptions() || argument.Length() < 2 || argument[1] != '-') return RunArgument::kConfig;
  if (argument == "--") return RunArgument::kEndOfOptions;
  if (argument == "--keep-going" || argument == "-k") return RunArgument::kKeepGoing;
  if (argument == "--catch-up") return RunArgument::kCatchUp;
  if (argument == "--help" || argument == "-h") return RunArgument::kHelp;
  if (argument == "--version" || argument == "-V") return RunArgument::kVersion;
  return RunArgument::kUnknownOption;
}

bool AsksForUsage(const ShortStr& first_config) { return FindText("?", first_config) != 0; }

RunCommandLine ReadRunCommandLine() {
  RunCommandLine line;
  int n = ArgumentCount();
  int i = 1;
  for (bool options = true; options && i <= n; ++i) {
    switch (RunArgumentOf(Argument(i))) {
      case RunArgument::kConfig:
        options = false;
        // Undoes the loop's step so that i stays on this config: with -k a b it goes 2, 1, 2,
        // giving first_config 2 and config_count 2.
        --i;
        break;
      case RunArgument::kEndOfOptions:
        options = false;
        break;
      case RunArgument::kKeepGoing:
        line.options.keep_going = true;
        break;
      case RunArgument::kCatchUp:
        line.options.catch_up = true;
        break;
      case RunArgument::kHelp:
        line.action = RunCommandLine::kHelp;
        return line;
      case RunArgument::kVersion:
        line.action = RunCommandLine::kVersion;
        return line;
      case RunArgument::kUnknownOption:
        line.action = RunCommandLine::kUsage;
        return line;
    }
  }
  line.first_config = i;
  line.config_count = n - i + 1;
  // The count is tested first, so Argument is not asked here for an index past the last one.
  if (line.config_count <= 0 || AsksForUsage(Argument(i))) line.action = RunCommandLine::kUsage;
  return line;
}

ShortStr UsageText() {
  return ShortStr("usage: ") + ProgramName() + " config1 [config2 [config3 [...]]]";
}

}  // namespace hatchlet
