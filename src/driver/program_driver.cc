// Start-up, banner, usage and help, and the loop over the job config files: each is read, planned
// and its plan carried out.
#include "diag/diag.h"
#include "driver/driver.h"

namespace hatchlet {
namespace {

// The help text around the options' own lines.
const char kHelpIntroduction[] =
    "Sends each job that is due today and not yet sent today; options come before the configs:";

// The reader's warnings, printed as they come.
class PrintedWarnings : public ReadingNotes {
 public:
  void Warn(const ShortStr& text) override { Warning(text); }
};

void StopIfRequested() {
  if (StopRequested()) Fatal("the run was stopped by a signal");
}

// Returns whether every config was handled without a stop.
bool HandleConfigs(const RunCommandLine& line) {
  if (line.config_count > kMostConfigs) Fatal(kTooManyConfigs);
  JobValues values;
  PrintedWarnings warnings;
  RunFlagLooker looker;
  bool all_handled = true;
  for (int i = line.first_config; i < line.first_config + line.config_count; ++i) {
    StopIfRequested();
    ClockMoment moment = ReadMoment();
    // Every flag would read as not sent on such a day: no job is judged by it.
    if (!FlagDatesServe(moment.local)) Fatal(kClockOutOfRange);
    ShortStr name = Argument(i);
    ShortStr parsing = ShortStr("  parsing config ") + name;
    // Quiet, a config's first line waits for a line that matters, and goes with the config.
    int held = HeldConsoleLines();
    if (line.options.quiet) {
      HoldConsoleLine(parsing);
    } else {
      ConsoleWriteLine(parsing);
    }
    JobReading reading = ReadJob(name, ArgumentFits(i), values, moment, warnings);
    StopIfRequested();
    JobPlan plan = PlanJob(reading, moment, line.options, looker);
    if (CarryOutPlan(reading, plan, moment, line.options)) {
      values = plan.after;
    } else {
      all_handled = false;  // the next config starts from the values this one started from
    }
    DropHeldConsoleLines(held);
  }
  StopIfRequested();
  return all_handled;
}

void ShowMemoryLeak() {
  ConsoleWriteLine(ShortStr("[memory leak = ") + LeakMeter.ReadingText() + "]");
}

}  // namespace

void RunHatchlet(int argc, char** argv) {
  StartRunTime(argc, argv, RunFailure);
  CaptureProgramDirectory();
  InstallExitReport();
  StartLeakMeter();
  RunCommandLine line = ReadRunCommandLine();
  ShortStr banner =
      ShortStr("Hatchlet [") + BuildTag() + "] v" + HATCHLET_VERSION + ".stillwater started:";
  // Quiet, the banner waits for the first line that is printed: a run without one prints none.
  if (line.action == RunCommandLine::kRun && line.options.quiet) {
    HoldConsoleLine(banner);
  } else {
    ConsoleWriteLine(banner);
  }
  switch (line.action) {
    case RunCommandLine::kRun:
      break;
    case RunCommandLine::kUsage:
      if (!line.refused.Empty()) ConsoleWriteLine(line.refused);
      ConsoleWriteLine(UsageText() + "\r\n");
      StopProgram(254);
    case RunCommandLine::kHelp:
      ConsoleWriteLine(UsageText());
      ConsoleWriteLine("");
      ConsoleWriteLine(kHelpIntroduction);
      ForEachHelpLine(&kRunOptions, 1, ConsoleWriteLine);
      ConsoleWriteLine(ManualsText());
      ConsoleWriteLine("");
      StopProgram(0);
    case RunCommandLine::kVersion:
      StopProgram(0);  // the banner says it
  }
  bool all_handled = HandleConfigs(line);
  // Quiet, a run that printed nothing leaves out a leak line that has nothing to say.
  if (!line.options.quiet || HeldConsoleLines() == 0 || LeakMeter.Reading() != 0) {
    ShowMemoryLeak();
  }
  StopProgram(all_handled ? 0 : 255);
}

}  // namespace hatchlet
