// The whole check: the command line, the day it judges, each config in turn, the calendar and
// the summary, and the exit code the findings make.
#include "check/check.h"
#include "diag/diag.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

// As many configs as a run takes; more stop it before any file is read.
constexpr int kMaxConfigs = 255;
const char kUsage[] =
    "usage: hatchlet-check [--date YYYY-MM-DD] [--calendar [N]] config1 [config2 ...]";

const CheckOptions* options = nullptr;

void Line(const ShortStr& text) {
  ConsoleWrite(text);
  EndLine();
}

// The moment of the run being judged: now, or now's time of day on the given date.
void SetCheckedDay(const CheckOptions& o) {
  CheckedMoment = ReadMoment();
  if (o.date_given) {
    CheckedMoment.local.year = o.date.year;
    CheckedMoment.local.month = o.date.month;
    CheckedMoment.local.day = o.date.day;
    CheckedMoment.weekday = DayOfWeek(o.date);
  }
  CheckedDate = {CheckedMoment.local.year, CheckedMoment.local.month, CheckedMoment.local.day};
}

ShortStr Counted(int32_t n, const char* what) {
  ShortStr text = (n == 0 ? ShortStr("no") : IntToText(n)) + " " + what;
  return n == 1 ? text : text + "s";
}

}  // namespace

CalendarDate CheckedDate;
ClockMoment CheckedMoment;

int ConfigCount() { return options->config_count; }
ShortStr ConfigArgument(int position) { return Argument(options->config_args[position - 1]); }
bool ConfigArgumentFits(int position) { return ArgumentFits(options->config_args[position - 1]); }

void PrintSummary() {
  if (ErrorCount() == 0 && WarningCount() == 0) {
    Line("no findings");
  } else {
    Line(Counted(ErrorCount(), "error") + ", " + Counted(WarningCount(), "warning"));
  }
}

void EndCheck() {
  PrintSummary();
  if (ErrorCount() > 0) StopProgram(kCheckErrors);
  StopProgram(WarningCount() > 0 ? kCheckWarnings : kCheckClean);
}

void RunCheck(int argc, char** argv) {
  StartRunTime(argc, argv, RunFailure);
  CaptureProgramDirectory();
  static CheckOptions read;
  ShortStr complaint;
  OptionsResult result = ReadCheckOptions(read, complaint);
  ShortStr banner = ShortStr("hatchlet-check [") + BuildTag() + "] v" + HATCHLET_VERSION;
  if (result == kOptionsVersion) {
    Line(banner);
    StopProgram(kCheckClean);
  }
  if (result != kOptionsOk) {
    if (result == kOptionsWrong) Line(ShortStr("hatchlet-check: ") + complaint);
    Line(kUsage);
    StopProgram(result == kOptionsHelp ? kCheckClean : kCheckErrors);
  }
  options = &read;
  SetCheckedDay(read);
  Line(banner + ": what a run on " + DayText(CheckedDate) + " would do");
  EndLine();
  if (ConfigCount() > kMaxConfigs) {
    BeginBlock(IntToText(ConfigCount()) + " configs");
    AddRow("a run would", "stop: Fatal: too many configs (at most 255)");
    AddError("a run takes at most 255 configs and reads none of more");
    PrintBlock();
    EndCheck();
  }
  for (int position = 1; position <= ConfigCount(); ++position) {
    if (StopRequested()) {
      Line("the check was stopped by a signal");
      StopProgram(kCheckErrors);
    }
    CheckConfig(position);
  }
  if (read.calendar_weeks > 0) DrawCalendar(read.calendar_weeks);
  EndCheck();
}

}  // namespace hatchlet
