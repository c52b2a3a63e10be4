// Carrying out a job's plan: the skip lines, the stops, and a send under the job's lock, with the
// plan made again for the held flag file, the processor and the flag file's date.
#include "diag/diag.h"
#include "driver/driver.h"

namespace hatchlet {
namespace {

// What the run knows of the flag file once it holds it, or tried to.
class HeldFlagLooker : public FlagLooker {
 public:
  explicit HeldFlagLooker(FlagHold hold) : hold_(hold) {}
  FlagLook Look(const ShortStr&, const ShortStr&) override {
    FlagLook look;
    look.judged = true;
    if (hold_ == FlagHold::kCannotBeMade) {
      look.verdict = EmptyFileVerdict::kNotAFile;
      return look;
    }
    look.held_by_run = hold_ == FlagHold::kHeldByRun;
    look.held_by_reader = hold_ == FlagHold::kHeldUnlocked;
    if (!look.held_by_run) look.date = HeldFlagDate();
    return look;
  }

 private:
  FlagHold hold_;
};

// A skip line and the empty line after it; a long text gives way to both line ends.
void SkipLine(const ShortStr& text) { ConsoleWriteLines(text, 2); }

// A config that stops the run: with keep-going, it fails alone.
bool Stop(const ShortStr& fatal_text, const RunOptions& options) {
  if (!options.keep_going) Fatal(fatal_text);
  FatalLine(fatal_text);
  return false;
}

void DateFlag(const JobPlan& plan, const ClockMoment& moment) {
  ConsoleWriteLine(ShortStr("  creating flag ") + plan.flag_name);
  // Dated with the job's moment, so that a processor that ran past midnight leaves the next
  // day's send to the next day.
  if (!DateHeldFlag(PackFileTime(moment.local))) {
    Warning(ShortStr("Unable to create file ") + plan.flag_name);
  }
  ConsoleWriteLine("done!\r\n");
}

bool Send(const JobPlan& plan, const ClockMoment& moment, const RunOptions& options) {
  if (StopRequested()) {
    ReleaseHeldFlag();
    Fatal("the run was stopped by a signal");
  }
  ConsoleWriteLine(ShortStr("  sending file ") + plan.after.filename);
  ConsoleWrite("\r");
  ProcessorEnd end = RunCommandInterpreter(plan.command, plan.processor);
  if (StopRequested()) {
    // The processor was passed the request; if it finished its work all the same, it is done.
    if (end.exit_code == 0) {
      DateFlag(plan, moment);
    } else {
      ReleaseHeldFlag();
    }
    Fatal("the run was stopped by a signal");
  }
  if (end.exit_code != 0) {
    ReleaseHeldFlag();
    return Stop(kProcessorFailed, options);
  }
  DateFlag(plan, moment);
  return true;
}

}  // namespace

FlagLook RunFlagLooker::Look(const ShortStr& name, const ShortStr&) {
  FlagLook look;
  look.date = FileDate(name);
  return look;
}

bool CarryOutPlan(const JobReading& reading, JobPlan& plan, const ClockMoment& moment,
                  const RunOptions& options) {
  if (!plan.due && !(plan.outcome == JobOutcome::kStop && plan.step == JobStep::kReading)) {
    SkipLine(kNotDueLine);
  }
  bool held = plan.outcome == JobOutcome::kSend ||
              (plan.outcome == JobOutcome::kStop && plan.step >= JobStep::kFlagFile);
  if (held) {
    // Planned again for the file as held: the second sent-today test, under the lock.
    HeldFlagLooker looker(HoldFlagFile(plan.flag_name));
    plan = PlanJob(reading, moment, options, looker);
    if (plan.lock_warning) {
      Warning(plan.flag_full_path + " is locked by a process that is not a run");
    }
  }
  switch (plan.outcome) {
    case JobOutcome::kNotDue:
      return true;
    case JobOutcome::kSentAlready:
    case JobOutcome::kHeldElsewhere:
      if (held) ReleaseHeldFlag();
      SkipLine(plan.text);
      return true;
    case JobOutcome::kStop:
      if (held) ReleaseHeldFlag();
      return Stop(plan.text, options);
    case JobOutcome::kSend:
      return Send(plan, moment, options);
  }
  return true;
}

}  // namespace hatchlet
