// Carrying out a job's plan: the skip lines, the stops, and a send under the job's lock, with the
// plan made again for the held flag file, the processor and the flag file's date.
#include "diag/diag.h"
#include "driver/driver.h"
#include "driver/job_log.h"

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
    look.held_by_reader = hold_ == FlagHold::kByReader;
    look.in_use = hold_ == FlagHold::kInUse;
    look.no_locks = hold_ == FlagHold::kHeldNoLock;
    if (hold_ == FlagHold::kHeld || look.no_locks) look.date = HeldFlagDate();
    return look;
  }

 private:
  FlagHold hold_;
};

// A skip line and the empty line after it; a long text gives way to both line ends.
void SkipLine(const ShortStr& text) { ConsoleWriteLines(text, 2); }

// Whether a skip line goes unprinted: quiet, in a config that printed nothing yet (the run holds
// its "parsing config" line back until it prints); a config that warned prints all its lines.
bool Unheard(const RunOptions& options) { return options.quiet && HeldConsoleLines() > 0; }

// A config that stops the run: with keep-going, it fails alone. Logged first, since a stop ends
// the process; `detail` tells the log how a processor ended.
bool Stop(const ShortStr& fatal_text, const RunOptions& options, const JobLog& log,
          const ShortStr& detail = ShortStr()) {
  log.Write(ShortStr("failed: ") + fatal_text, detail);
  if (!options.keep_going) Fatal(fatal_text);
  FatalLine(fatal_text);
  return false;
}

// A flag this run does not own, left undated past its job's day, so that the new day's job is
// not lost.
void WarnDayPassed(const JobPlan& plan) {
  Warning(plan.flag_full_path + " was not dated: its job's day has passed");
}

// Dated before any line of the job's end is written, so that a stop during a blocked write
// cannot leave a sent job undated; dated with the job's moment, so that a processor that ran
// past midnight leaves the next day's send to the next day.
bool DateFlag(const JobPlan& plan, const ClockMoment& moment, const RunOptions& options,
              const JobLog& log, const ShortStr& took) {
  FlagDating dating = DateHeldFlag(PackFileTime(moment.local));
  ConsoleWriteLine(ShortStr("  creating flag ") + plan.flag_name);
  if (dating == FlagDating::kFailed) {
    // The job went out unmarked: a later run sends it again, which is no success.
    return Stop(ShortStr("Unable to date flag file ") + plan.flag_name +
                    ": the job was sent, and a later run will send it again",
                options, log);
  }
  if (dating == FlagDating::kDayPassed) WarnDayPassed(plan);
  log.Write(ShortStr("sent ") + plan.file.name + " to " + plan.after.fileecho, took);
  ConsoleWriteLine("done!\r\n");
  return true;
}

// Dated as after a send, without the processor.
bool MarkSent(const JobPlan& plan, const ClockMoment& moment, const RunOptions& options,
              const JobLog& log) {
  FlagDating dating = DateHeldFlag(PackFileTime(moment.local));
  if (dating == FlagDating::kFailed) {
    return Stop(ShortStr("Unable to date flag file ") + plan.flag_name, options, log);
  }
  if (dating == FlagDating::kDayPassed) WarnDayPassed(plan);
  log.Write("marked as sent");
  SkipLine(ShortStr("  ") + NamePart(plan.file.name) + kMarkedSent);
  return true;
}

bool Send(const JobPlan& plan, const ClockMoment& moment, const RunOptions& options,
          const JobLog& log) {
  const char* const kStopped = "the run was stopped by a signal";
  if (StopRequested()) {
    ReleaseHeldFlag();
    log.Write(ShortStr("failed: ") + kStopped);
    Fatal(kStopped);
  }
  ConsoleWriteLine(ShortStr("  sending file ") + plan.file.name);
  ConsoleWrite("\r");
  ProcessorLimit limit;
  limit.seconds = options.timeout_minutes * 60;
  ClockTime started = ReadTime();
  ProcessorEnd end = RunCommandInterpreter(plan.command, plan.processor, limit);
  ShortStr took = TookText(started, ReadTime());
  if (StopRequested()) {
    // The processor was passed the request; if it finished its work all the same, it is done.
    if (end.exit_code == 0) {
      DateFlag(plan, moment, options, log, took);
    } else {
      ReleaseHeldFlag();
      log.Write(ShortStr("failed: ") + kStopped,
                ProcessorEndText(end, options.timeout_minutes) + took);
    }
    Fatal(kStopped);
  }
  if (end.exit_code != 0) {
    ReleaseHeldFlag();
    ShortStr detail = ProcessorEndText(end, options.timeout_minutes) + took;
    if (end.timed_out) {
      return Stop(
          ShortStr(kProcessorTimedOut) + IntToText(options.timeout_minutes) + kProcessorTimedOutEnd,
          options, log, detail);
    }
    return Stop(kProcessorFailed, options, log, detail);
  }
  return DateFlag(plan, moment, options, log, took);
}

}  // namespace

FlagLook RunFlagLooker::Look(const ShortStr& name, const ShortStr&) {
  FlagEntry entry = FirstLookAtFlag(name);
  FlagLook look;
  look.date = entry.date;
  look.place = entry.place;
  return look;
}

bool CarryOutPlan(const JobReading& reading, JobPlan& plan, const ClockMoment& moment,
                  const RunOptions& options) {
  JobLog log(options, reading.opened_path);
  // Quiet, a config that only skips prints nothing; one that stops prints all its lines.
  bool stops_at_reading = plan.outcome == JobOutcome::kStop && plan.step == JobStep::kReading;
  bool skips = plan.outcome == JobOutcome::kNotDue;
  if (!plan.due && !stops_at_reading && !(skips && Unheard(options))) SkipLine(kNotDueLine);
  bool held = plan.outcome == JobOutcome::kSend ||
              (plan.outcome == JobOutcome::kStop && plan.step >= JobStep::kFlagFile);
  if (held) {
    // Planned again for the file as held: the second sent-today test, under the lock.
    HeldFlagLooker looker(HoldFlagFile(plan.flag_name));
    JobPlan first = plan;
    plan = PlanJob(reading, moment, options, looker, &first);
    if (plan.no_lock_warning) Warning(plan.flag_full_path + kNoLocksHere);
  }
  // Of the plan carried out alone, so that a name passed over is warned of once.
  for (int i = 0; i < plan.file.unsafe && i < JobFile::kShownUnsafe; ++i) {
    Warning(plan.file.unsafe_names[i] + kUnsafeMatch);
  }
  switch (plan.outcome) {
    case JobOutcome::kNotDue:
      return true;
    case JobOutcome::kSentAlready:
    case JobOutcome::kHeldElsewhere:
    case JobOutcome::kNotThere:
    case JobOutcome::kUnchanged:
      if (held) ReleaseHeldFlag();
      if (plan.outcome == JobOutcome::kHeldElsewhere) log.Write("held by another run");
      if (!Unheard(options)) SkipLine(plan.text);
      return true;
    case JobOutcome::kLeft:
      ReleaseHeldFlag();
      log.Write(ShortStr("left: ") + plan.text);
      ConsoleWriteLines(ShortStr("Warning: ") + plan.text, 2);
      return false;  // a failed config, but no stop: the run goes on
    case JobOutcome::kStop:
      if (held) ReleaseHeldFlag();
      return Stop(plan.text, options, log);
    case JobOutcome::kSend:
      return plan.marks_sent ? MarkSent(plan, moment, options, log)
                             : Send(plan, moment, options, log);
  }
  return true;
}

}  // namespace hatchlet
