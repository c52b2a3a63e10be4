// Start-up, banner and usage, and the loop over the job config files.
#include "diag/diag.h"
#include "driver/driver.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

// ArgIndex is eight bits wide in the job loop's design; more configs are refused outright.
constexpr int kMaxConfigs = 255;

void HandleConfigs() {
  int n = ArgumentCount();
  if (n > kMaxConfigs) Fatal("too many configs (at most 255)");
  for (int arg_index = 1; arg_index <= n; ++arg_index) {
    StopIfRequested();
    ConfigName = Argument(arg_index);
    ConfigNameFits = ArgumentFits(arg_index);
    ParseConfiguration();
    if (Job.SkipJob) continue;
    StopIfRequested();
    CheckSentToday();
    if (Job.SkipJob) continue;
    ExpandMacros();
    StopIfRequested();
    RunProcessor();
    FinishJob();
  }
  StopIfRequested();
}

}  // namespace

ShortStr ConfigName;

void StopIfRequested() {
  if (StopRequested()) Fatal("the run was stopped by a signal");
}

void CheckCommandLine() {
  ConsoleWriteLine(ShortStr("Hatchlet [") + BuildTag() + "] v" + HATCHLET_VERSION +
                   ".stillwater started:");
  if (ArgumentCount() == 0) ShowUsage();
  ShortStr first = Argument(1);
  if (TakesOptions()) {
    if (first == "--help" || first == "-h") ShowUsage();
    if (first == "--version" || first == "-V") StopProgram(0);  // the banner says it
  }
  if (FindText("?", first) != 0) ShowUsage();
}

void ShowUsage() {
  ConsoleWriteLine("usage: hatchlet.exe config1 [config2 [config3 [...]]]\r\n");
  StopProgram(254);
}

void ShowMemoryLeak() {
  ConsoleWriteLine(ShortStr("[memory leak = ") + LeakMeter.ReadingText() + "]");
}

void RunHatchlet(int argc, char** argv) {
  StartRunTime(argc, argv, RunFailure);
  CaptureProgramDirectory();
  InstallExitReport();
  StartLeakMeter();
  CheckCommandLine();
  HandleConfigs();
  ShowMemoryLeak();
  StopProgram(0);
}

}  // namespace hatchlet
