// The whole check: the command line, the day it judges, each config in turn as a run takes it,
// the calendar or the list, and the summary with the exit code that the findings make.
#include "check/check.h"
#include "diag/diag.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

// The days after the checked one that "next send" looks at, at least.
constexpr int32_t kSendDaysAhead = 400;

// The moment of the run being judged: now, or now's time of day on the given date.
ClockMoment CheckedMoment(const CheckOptions& o) {
  ClockMoment moment = ReadMoment();
  if (o.date_given) {
    moment.local.year = o.date.year;
    moment.local.month = o.date.month;
    moment.local.day = o.date.day;
    moment.weekday = DayOfWeek(o.date);
  }
  return moment;
}

ShortStr Counted(int32_t n, const char* what) {
  ShortStr text = (n == 0 ? ShortStr("no") : IntToText(n)) + " " + what;
  return n == 1 ? text : text + "s";
}

// What stops a run before it reads any config: the run's own rules of its command line.
void CheckCommandLine(CheckReport& report, const CheckOptions& options) {
  bool too_many = options.config_count > kMostConfigs;
  bool usage = AsksForUsage(Argument(options.first_config));
  if (!too_many && !usage) return;
  report.BeginBlock("the command line");
  if (too_many) {
    report.AddRow("a run would", ShortStr("stop: Fatal: ") + kTooManyConfigs);
    report.AddError("a run takes at most 255 configs and reads none of more");
  } else {
    report.AddRow("a run would",
                  ShortStr("show the usage and stop (exit code 254): ") + UsageText());
    report.AddError(
        "a \"?\" in the first config's name asks a run for its usage text: it sends nothing");
  }
  report.PrintBlock();
  Line("the configs below are checked as a run would take them, were it not for that:");
  EndLine();
}

[[noreturn]] void EndCheck(const CheckReport& report);

// A run stops before its first config on a day that flag files cannot serve.
void CheckClock(CheckReport& report, const ClockMoment& moment) {
  if (FlagDatesServe(moment.local)) return;
  report.BeginBlock("the clock");
  report.AddRow("a run would", ShortStr("stop: Fatal: ") + kClockOutOfRange);
  report.AddError("no flag file's date can mark a job sent on this day, so a run reads no config");
  report.PrintBlock();
  EndCheck(report);
}

[[noreturn]] void EndCheck(const CheckReport& report) {
  if (report.ErrorCount() == 0 && report.WarningCount() == 0) {
    Line("no findings");
  } else {
    Line(Counted(report.ErrorCount(), "error") + ", " + Counted(report.WarningCount(), "warning"));
  }
  if (report.ErrorCount() > 0) StopProgram(kCheckErrors);
  StopProgram(report.WarningCount() > 0 ? kCheckWarnings : kCheckClean);
}

// With --log, each config's last result in the run's log, by the name the run gives it; a log
// that cannot be read is a warning and leaves every result unknown.
bool ReadLastResults(CheckReport& report, const CheckOptions& options, CheckedJob* jobs) {
  if (options.run.log.Empty()) return false;
  int count = options.config_count > kMostConfigs ? kMostConfigs : options.config_count;
  GrowableArray<ShortStr> names(count);
  GrowableArray<LogResult> results(count);
  for (int p = 0; p < count; ++p) {
    ShortStr path;
    if (FullPathFits(Argument(options.first_config + p), path)) names[p] = UpperText(path);
  }
  if (ReadRunLog(options.run.log, names.Data(), count, results.Data())) {
    for (int p = 0; p < count; ++p) jobs[p].last = results[p];
    return true;
  }
  report.BeginBlock("the log");
  report.AddRow("log", options.run.log);
  report.AddWarning("the run's log cannot be read: no job's last result is known");
  report.PrintBlock();
  return false;
}

}  // namespace

void RunCheck(int argc, char** argv) {
  StartRunTime(argc, argv, RunFailure);
  CaptureProgramDirectory();
  static CheckOptions options;
  ShortStr complaint;
  OptionsResult result = ReadCheckOptions(options, complaint);
  ShortStr banner = ShortStr("hatchlet-check [") + BuildTag() + "] v" + HATCHLET_VERSION;
  if (result == kOptionsVersion) {
    Line(banner);
    StopProgram(kCheckClean);
  }
  if (result == kOptionsHelp) {
    PrintCheckHelp();
    StopProgram(kCheckClean);
  }
  if (result == kOptionsWrong) {
    Line(ShortStr("hatchlet-check: ") + complaint);
    Line(kCheckUsage);
    StopProgram(kCheckErrors);
  }
  static ClockMoment moment;
  moment = CheckedMoment(options);
  Line(banner + ": what a run on " + DayText(moment.local) + " would do" +
       RunOptionsShown(options.run));
  EndLine();
  ConsoleReportOutput console;
  CheckReport report(console);
  CheckCommandLine(report, options);
  CheckClock(report, moment);

  int count = options.config_count;
  int32_t calendar_days = options.calendar_weeks * 7 + 7;
  GrowableArray<CheckedJob> jobs(count);
  CheckFlagLooker looker(moment);
  SendDays days(moment, calendar_days > kSendDaysAhead ? calendar_days : kSendDaysAhead + 1,
                options);
  // Every day's run first, so that each config's block can show its next send.
  days.PlanRuns();
  bool log_read = ReadLastResults(report, options, jobs.Data());
  CheckRun run{moment, options, report, CarriedValues(), looker, days, jobs.Data()};
  int stopped_at = 0;
  for (int position = 1; position <= count; ++position) {
    if (StopRequested()) {
      Line("the check was stopped by a signal");
      StopProgram(kCheckErrors);
    }
    CheckConfig(run, position);
    // Without -k a run never reads the configs after the one it stops at.
    if (stopped_at != 0) jobs[position - 1].now = "not reached";
    if (stopped_at == 0 && days.Stops(position, 0) && !options.run.keep_going) {
      stopped_at = position;
      if (position < count && !options.list) {
        Line(ShortStr("a run stops at ") + Printable(jobs[position - 1].name) +
             "; the configs below are checked as a run with --keep-going goes on:");
        EndLine();
      }
    }
  }
  if (options.list) PrintJobList(days, jobs.Data(), count, log_read);
  if (options.calendar_weeks > 0) {
    DrawCalendar(days, jobs.Data(), count, options.calendar_weeks, moment.local);
  }
  if (stopped_at != 0) {
    Line(ShortStr("a run stops at ") + Printable(jobs[stopped_at - 1].name) +
         (stopped_at < count ? ShortStr(" and does not handle the ") +
                                   Counted(count - stopped_at, "config") + " after it"
                             : ShortStr()));
  }
  EndCheck(report);
}

}  // namespace hatchlet
