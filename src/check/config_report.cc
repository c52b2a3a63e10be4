// One config's block: the job's values and where each came from, its schedule, its flag file,
// its command, and what a run would do, all from the run's own reading and plan of it; then the
// findings.
#include "check/check.h"
#include "diag/diag.h"

namespace hatchlet {
namespace {

// Checks one config by running the same reading and planning that a run uses, and writes the
// outcome as a block or keeps it for the list. CheckConfig drives it: ReadJob starts from the
// values carried over, PlanJob is asked twice (for the checked day, and for a day on which the job
// is due and unsent), and the Add functions turn both answers into rows and findings. The configs
// depend on one another through the carried values, the flag looker and the send days, so they
// must be checked in the order of their positions.
class RecordedNotes : public ReadingNotes {
 public:
  explicit RecordedNotes(CheckReport& report) : report_(report) {}
  // ReadJob reports through this while it reads, so the report's block must be open before the
  // reading starts.
  void Warn(const ShortStr& text) override { report_.AddWarning(text); }
  // Asks the reading to record where each value was set; AddValueRows and CarryOver rest on those
  // origins.
  bool WantsOrigins() const override { return true; }

 private:
  CheckReport& report_;
};

// Positions count from 1. CheckConfig fills in a name when it reaches the config, so this serves
// the current position and earlier ones.
ShortStr Name(int position, const CheckedJob* jobs) { return jobs[position - 1].name; }

// The note names the config that last set or changed the value, which need not be the one just
// before. A changed runstring was expanded by that config's send; another changed value was
// completed.
ShortStr CarriedNote(JobValue v, const CarriedValues& carried, const CheckedJob* jobs) {
  ShortStr note = ShortStr("carried over from ") + Name(carried.from[v], jobs);
  if (carried.changed[v]) note = note + (v == kValueRunstring ? ", expanded" : ", completed");
  return note;
}

void AddValueRows(CheckReport& report, const JobReading& reading, const CarriedValues& carried,
                  const CheckedJob* jobs) {
  // Stops short of kValueWhen: the schedule is not carried from config to config and has its own
  // rows below.
  for (int i = 0; i < kValueWhen; ++i) {
    auto v = static_cast<JobValue>(i);
    const ShortStr& value = reading.values.*JobValueField(v);
    const ValueOrigin& origin = reading.origins[v];
    // Three cases: set here, set nowhere so far, or inherited. The inherited one is also a
    // warning, since a misspelt keyword looks just like a value left out on purpose.
    if (origin.set) {
      report.AddRow(JobValueName(v), value, origin.where);
    } else if (value.Empty()) {
      report.AddRow(JobValueName(v), "(none)");
    } else {
      report.AddRow(JobValueName(v), value, CarriedNote(v, carried, jobs));
      report.AddWarning(ShortStr(JobValueName(v)) + " " + CarriedNote(v, carried, jobs) +
                        ": this config sets none (a misspelt keyword hides so)");
    }
    if (origin.cut_by_comment) {
      report.AddWarning(origin.where + ": a \";\" or \"//\" ends the " + JobValueName(v) +
                        " value there, even inside quotes" +
                        (v == kValueRunstring ? ": a run starts the command cut there" : ""));
    }
  }
  if (!reading.origins[kValueWhen].set) {
    report.AddRow("when", "(none)", "a config without when is never due");
    // A reading that stopped early may not have come to the when line, so its absence proves
    // nothing then.
    if (!reading.stopped) report.AddWarning("no when line: the job is never due");
  } else {
    report.AddRow("when", reading.when, reading.origins[kValueWhen].where);
  }
}

// The first case that fits decides, and the order matters: a flag made by an earlier config of
// this check is named as such before its date is read as a send of the past.
ShortStr FlagNote(const JobPlan& plan, const CheckFlagLooker& looker, int slot,
                  const DateParts& day, const CheckedJob* jobs) {
  if (looker.MadeBy(slot) != 0 && CountsAsSent(plan.flag.date, day)) {
    return ShortStr("sent by ") + Name(looker.MadeBy(slot), jobs) + " earlier in this run";
  }
  if (plan.flag.place != FlagPlace::kUsable) return "never counts as sent";
  if (plan.flag.date == kMissingFile) return "never sent";
  if (plan.flag_made_for_lock) {
    return "dated 1980-01-01 00:00: made for a lock by a run that did not finish; never sent";
  }
  ShortStr note = ShortStr("last sent ") + DateTimeOf(plan.flag.date);
  // Comes before the test for later days, because such a date does not count. With the 10th
  // checked, a flag dated the 12th ends here, while one dated the 11th goes on and is noted as
  // counting as sent.
  if (plan.flag_dated_ahead) return note + ", two or more days after the checked day";
  DateParts d = UnpackFileTime(plan.flag.date);
  if (CountsAsSent(plan.flag.date, day) && !SameDay(d, day)) {
    note = note + ", after the checked day: counts as sent";
  }
  return note;
}

// An empty text means that the file can be made or dated; the other verdicts say what stands in
// the way.
ShortStr FlagVerdictText(EmptyFileVerdict verdict) {
  switch (verdict) {
    case EmptyFileVerdict::kCanBeMade:
      break;
    case EmptyFileVerdict::kNoDirectory:
      return "its directory is missing";
    case EmptyFileVerdict::kDirectoryNotWritable:
      return "its directory takes no new file from this user";
    case EmptyFileVerdict::kNotAFile:
      return "something other than a regular file stands in its place";
    case EmptyFileVerdict::kFileNotWritable:
      return "this user may not write it";
    case EmptyFileVerdict::kSecondLink:
      return "it has another name (a hard link), so it is never used as a flag file";
  }
  return ShortStr();
}

// Why the first look refuses the flag: whoever may change what stands under its name could make
// a job look sent, or send it every run.
ShortStr FlagPlaceText(FlagPlace place) {
  switch (place) {
    case FlagPlace::kUsable:
      break;
    case FlagPlace::kDirectoryOpenToAll:
      return "its directory is world-writable: any user could plant, date or replace the flag";
    case FlagPlace::kDirectoryOfAnotherUser:
      return "its directory belongs to another user, who could plant, date or replace the flag";
    // The same words as the verdicts on the file itself, so that one obstacle reads alike
    // whichever look met it.
    case FlagPlace::kNotAFile:
      return FlagVerdictText(EmptyFileVerdict::kNotAFile);
    case FlagPlace::kSecondLink:
      return FlagVerdictText(EmptyFileVerdict::kSecondLink);
  }
  return ShortStr();
}

// The verdict, and the system's own reason where a call of it gave one.
ShortStr FlagProblem(const FlagLook& flag) {
  ShortStr problem = FlagVerdictText(flag.verdict);
  ShortStr reason = SystemReason(flag.why);
  return reason.Empty() ? problem : problem + " (" + reason + ")";
}

// Reports on the flag in two stages: without a completed name it shows what there is and stops,
// and with one it adds the row and then the findings about sharing, date, rights and locks. These
// findings do not exclude one another.
void AddFlagRows(CheckReport& report, const JobReading& reading, const JobPlan& plan,
                 const CheckFlagLooker& looker, const FlagFacts& facts, int position,
                 const ClockMoment& moment, const CheckedJob* jobs) {
  if (DirectoryPart(reading.values.flagname).Empty()) {
    report.AddWarning(
        ShortStr("flagname names no directory: the flag file goes to the program's ") +
        "directory, " + (ProgramDirKnown ? ProgramDir : ShortStr("which is not known")));
  }
  // No file was looked at under this name, so there is no slot, date or lock to speak of.
  if (!plan.flag_completed) {
    report.AddRow("flag file", plan.flag_name,
                  NeedsUnfoundProgramDir(reading.values.flagname)
                      ? "the program's directory is unknown"
                      : "too long as a full path");
    return;
  }
  int slot = looker.LastSlot();
  // A bare name as the run completes and opens it: in a build where "/" separates nothing but
  // the system's calls, its full path would show another directory than the run's messages.
  bool bare = DirectoryPart(reading.values.flagname).Empty();
  report.AddRow("flag file", bare ? plan.flag_name : plan.flag_full_path,
                FlagNote(plan, looker, slot, moment.local, jobs));
  int first = looker.FirstConfigOf(slot);
  // The first config of a slot gets no warning. If configs 1 and 3 use one flag file, the warning
  // stands in the block of config 3 and names config 1.
  if (first != 0 && first != position) {
    report.AddWarning(ShortStr("flag file shared with ") + Name(first, jobs) +
                      ": whichever is sent first marks both sent");
  }
  if (plan.flag_dated_ahead) {
    report.AddWarning(
        ShortStr("the flag file is dated ") + DateTimeOf(plan.flag.date) +
        ", two or more days after the checked day (was the clock set back?): it does not "
        "count, and a run that sends the job dates it anew");
  }
  // Asked just for a flag that exists; where it is missing, a directory that takes no new file is
  // a verdict of its own and can stop the job.
  if (facts.exists && !facts.directory_writable) {
    report.AddWarning(
        "this user may not write the flag file's directory: were the flag removed, a "
        "run could not make it again");
  }
  if (facts.not_empty) {
    report.AddWarning(
        "the flag file holds data: a run only dates it, but is it meant to be the flag?");
  }
  if (facts.others_may_read) {
    // An error even if nobody holds a lock now, because it could hold the job back at any run. The
    // ending depends on the file: dating an empty flag takes the right away, while one with bytes
    // keeps its mode.
    report.AddError(
        ShortStr("others may read the flag file, so any of them can hold a read lock that holds "
                 "the job back (exit code 255 at every run); ") +
        (facts.not_empty ? "a run keeps the mode of a file with bytes"
                         : "a run takes that right away when it dates the file"));
  }
  if (facts.lock == FlagLockHolder::kCannotTell) {
    report.AddRow("lock", "cannot tell",
                  "this system shows a lock only to a process that takes one, which a check "
                  "never does");
  }
  // The run's own warning: the holder (a backup tool, an editor) lets go sooner or later.
  if (plan.outcome == JobOutcome::kLeft && plan.flag.in_use) report.AddWarning(plan.text);
  // Unlike the program above, which lets go sooner or later, this holder makes the run fail, so it
  // is an error.
  if (plan.outcome == JobOutcome::kLeft && plan.flag.held_by_reader) {
    report.AddError(
        "a process that is not a run holds a read lock on the flag file now: a run leaves the "
        "job for a later run and ends with exit code 255");
  }
  if (plan.no_lock_warning || plan.flag.no_locks) {
    report.AddWarning(
        "the flag file's file system gives no locks: a run sends the job with a warning, and "
        "overlapping runs could send it twice");
  }
  FileIdentity flag;
  // Compared by file identity and not by name, so two spellings of one path still match. A flag
  // that cannot be identified is not compared.
  if (FileIdentityOf(plan.flag_name, flag)) {
    // Runs up to this config and includes it, as a job may name its own file as the flag.
    // Identities are filled in config by config, so the entries after this one are still empty.
    for (int p = 1; p <= position; ++p) {
      if (jobs[p - 1].filename_known && jobs[p - 1].filename == flag) {
        report.AddWarning(ShortStr("the flag file is the file that ") + Name(p, jobs) + " sends");
        break;
      }
    }
  }
}

// Findings here are warnings at most: the run hands the name to the processor, and it is the
// processor that fails or not.
void AddFileFindings(CheckReport& report, const JobValues& values) {
  if (FileDate(values.filename) == kMissingFile) {
    report.AddWarning(ShortStr("filename ") + values.filename +
                      " does not exist here: the processor decides whether that fails");
    return;
  }
  TextFile file;
  // Opened just to learn whether this user may read it; nothing is read from it.
  if (OpenForReading(file, values.filename)) {
    file.Close();
  } else {
    report.AddWarning(ShortStr("filename ") + values.filename +
                      " cannot be read by this user: the processor decides whether that fails");
  }
  // The open was a trial, so an I/O error it may have left is cleared before other file work goes
  // on.
  ClearIoError();
}

ShortStr DueText(const JobPlan& plan, const DateParts& day);

void AddDueRows(CheckReport& report, const JobReading& reading, const JobPlan& plan,
                const ClockMoment& moment, const SendDays& days, int position) {
  AddScheduleFindings(report, reading);
  bool scheduled = reading.origins[kValueWhen].set;
  DateParts next;
  report.AddRow("due", DueText(plan, moment.local));
  // By the schedule alone. The next send below can be a later day or none, since it also depends
  // on the flag and on whether a run gets as far as this config.
  report.AddRow("next due", scheduled && NextDueDate(reading.schedule, moment.local, next)
                                ? DayText(next)
                                : ShortStr("never"));
  report.AddRow("next send", days.NextSend(position, next) ? DayText(next) : ShortStr("never"));
}

// A job that is caught up is due in the plan, though the day itself is not on its schedule. It
// therefore reads "no", followed by the missed day that makes the run send it.
ShortStr DueText(const JobPlan& plan, const DateParts& day) {
  ShortStr text = DayText(day) + (plan.due && !plan.caught_up ? ": yes" : ": no");
  if (plan.caught_up) text = text + "; caught up: " + DayText(plan.missed_day) + " was missed";
  return text;
}

ShortStr ActionText(const JobPlan& plan, const CheckOptions& options) {
  switch (plan.outcome) {
    case JobOutcome::kNotDue:
      // Skips the first two characters of the run's line, so that the quoted text starts at its
      // words. The case below does the same with SubText, which counts from 1 and so starts at 3.
      return ShortStr("skip: not due (\"") + (kNotDueLine + 2) + "\")";
    case JobOutcome::kSentAlready:
    case JobOutcome::kHeldElsewhere:
      return ShortStr("skip: \"") + SubText(plan.text, 3, ShortStr::kCapacity) + "\"";
    case JobOutcome::kLeft:
      return ShortStr("leave, and fail: Warning: ") + plan.text;
    case JobOutcome::kStop:
      // With --keep-going the same failure ends this job and not the run, hence the other word.
      return ShortStr(options.run.keep_going ? "fail: Fatal: " : "stop: Fatal: ") + plan.text;
    case JobOutcome::kSend: {
      if (plan.marks_sent) {
        return ShortStr("mark sent, no processor started (\"") +
               SubText(NamePart(plan.after.filename) + kMarkedSent, 1, ShortStr::kCapacity) + "\")";
      }
      // Caught up wins over forced when both hold. The length test below counts this opening too:
      // "send: " takes 6 bytes of the room and "send, caught up: " takes 17.
      ShortStr text = plan.caught_up ? "send, caught up: "
                      : plan.forced  ? "send again: "
                                     : "send: ";
      // The command whole, never cut: a long one stands in its own row alone.
      if (text.Length() + plan.command.Length() > ShortStr::kCapacity) {
        return plan.caught_up ? "send the command above, caught up" : "send the command above";
      }
      return text + plan.command;
    }
  }
  return ShortStr();
}

// What a list line says a run would do.
ShortStr NowText(const JobPlan& plan) {
  // Holds for the plan alone. CheckConfig puts "send, and fail" in its place when the processor
  // could not start, and RunCheck writes "not reached" over it for configs after a stop.
  switch (plan.outcome) {
    case JobOutcome::kNotDue:
      return "skip: not due";
    case JobOutcome::kSentAlready:
      return "skip: sent already";
    case JobOutcome::kHeldElsewhere:
      return "skip: held by another run";
    case JobOutcome::kLeft:
      return plan.flag.in_use ? "leave: in use by another program" : "leave: locked by a reader";
    case JobOutcome::kStop:
      return ShortStr("stop: ") + plan.text;
    case JobOutcome::kSend:
      if (plan.marks_sent) return "mark sent";
      return plan.caught_up ? "send (caught up)" : plan.forced ? "send again (forced)" : "send";
  }
  return ShortStr();
}

// The values the next config starts from, and where each came from.
void CarryOver(const JobReading& reading, const JobPlan& plan, int position,
               CarriedValues& carried) {
  for (int i = 0; i < kValueWhen; ++i) {
    auto v = static_cast<JobValue>(i);
    ShortStr JobValues::*field = JobValueField(v);
    // Setting a value makes this config its source and drops an older "changed" mark. A value
    // neither set nor changed here keeps its earlier source, so the note can reach back over
    // several configs.
    if (reading.origins[v].set) {
      carried.from[v] = position;
      carried.changed[v] = false;
    }
    // Must follow the test above, which clears the mark. If config 1 sets a runstring with macros
    // and sends, the expanded text differs from the one read, and config 2 shows it as carried
    // over from config 1, expanded.
    if (!(plan.after.*field == reading.values.*field)) {
      carried.from[v] = position;
      carried.changed[v] = true;
    }
  }
  // The next config starts from the values as the run leaves them, not as the file gave them.
  carried.values = plan.after;
}

// The config's last result in the run's log, and the runs that failed it since its last send.
void AddLastResultRows(CheckReport& report, const LogResult& last) {
  // Without a result there is no time or text to show, and a count of failures would mean nothing.
  if (last.kind == LogResult::kNone) {
    report.AddRow("last result", "none in the log");
    return;
  }
  report.AddRow("last result", last.when + " " + last.text);
  report.AddRow("failures", IntToText(last.failures) + " since the last send in the log");
  if (last.kind == LogResult::kFailed) {
    report.AddWarning(ShortStr("the job's last result in the log is a failure: ") + last.when +
                      " " + last.text);
  }
}

}  // namespace

// Reads the config, plans it twice, records its days, adds the rows, and last hands on what later
// configs need. RunCheck calls it once per position, counting up from 1, and afterwards asks the
// send days whether this position stops the run.
void CheckConfig(CheckRun& run, int position) {
  const ClockMoment& moment = run.moment;
  const CheckOptions& options = run.options;
  CheckReport& report = run.report;
  CarriedValues& carried = run.carried;
  CheckFlagLooker& looker = run.looker;
  SendDays& days = run.days;
  CheckedJob* jobs = run.jobs;
  // Both numbers count from their first item: with first_config 2, position 1 is argument 2 and
  // position 3 is argument 4.
  int argument = options.first_config + position - 1;
  CheckedJob& job = jobs[position - 1];
  job.name = Argument(argument);
  report.BeginBlock(job.name);
  RecordedNotes notes(report);
  JobReading reading = ReadJob(job.name, ArgumentFits(argument), carried.values, moment, notes);
  job.fileecho = reading.values.fileecho;
  job.filename_known = FileIdentityOf(reading.values.filename, job.filename);
  AddValueRows(report, reading, carried, jobs);

  looker.SetPosition(position);
  looker.LookAsOnAnotherDay(false);
  JobPlan plan = PlanJob(reading, moment, options.run, looker);
  // -1 stands for a job whose flag name could not be completed and which so has no flag file to
  // follow.
  int slot = plan.flag_completed ? looker.LastSlot() : -1;
  // Copied now, before the second PlanJob below sends the looker out again.
  FlagFacts facts = looker.LastFacts();
  // The same job on a day it is due and not sent: what would stop a run that sends it.
  JobReading due_reading = reading;
  // Set on a copy, so that the rows go on telling the truth about the checked day.
  due_reading.due = true;
  looker.LookAsOnAnotherDay(true);
  JobPlan when_due = PlanJob(due_reading, moment, options.run, looker);
  // Switched back at once, because the looker is shared and the rows below ask it about the
  // checked day.
  looker.LookAsOnAnotherDay(false);

  // Relies on the order of JobStep: a stop at or before kValues means that the file or one of its
  // values failed, and there is no flag or command worth showing.
  bool has_values = !(plan.outcome == JobOutcome::kStop && plan.step <= JobStep::kValues);
  // A command the interpreter cannot read fails the processor of a run that sends it.
  ShortStr complaint;
  // Starts out as true where there is no command to judge, so that a missing value or an overlong
  // command is not reported a second time as unreadable.
  bool readable = !has_values || !plan.command_fits || CommandSyntaxOk(plan.command, complaint);
  ShortStr trouble = ShortStr("the interpreter cannot read the command: ") + complaint;
  // Without an interpreter to start, every processor fails as well.
  if (readable && has_values && plan.command_fits &&
      HowProcessorStarts(plan.command) == ProcessorStart::kInterpreter) {
    // Asked after the syntax, and just for a command that needs the interpreter. It replaces the
    // text above, which at this point has an empty complaint.
    trouble = InterpreterTrouble();
    readable = trouble.Empty();
  }
  // A job that is merely marked sent starts no processor, so a command that cannot be read does
  // not make it fail.
  bool fails = plan.outcome == JobOutcome::kSend && !plan.marks_sent && !readable;

  bool scheduled = reading.origins[kValueWhen].set && !reading.stopped;
  job.when = scheduled ? reading.when : ShortStr();
  job.days.scheduled = scheduled;
  job.days.schedule = reading.schedule;
  // Values are needed before the due test counts, so such a config stops a run on any day, whereas
  // the next line holds for days on which the job is due.
  job.days.stops_always = plan.outcome == JobOutcome::kStop && plan.step <= JobStep::kValues;
  job.days.stops_when_due = when_due.outcome == JobOutcome::kStop || !readable;
  job.days.slot = slot;
  job.days.flag_date = looker.DiskDateOf(slot);
  // A send whose processor cannot start is entered as a stop. This one entry is what ends the run
  // in RunCheck and keeps the values from being carried over below.
  job.days.checked_day = fails ? JobOutcome::kStop : plan.outcome;
  // The date on disk, taken before NoteMade records the send of this check, so the list shows the
  // last real send.
  job.last_sent = job.days.flag_date;
  job.now = fails ? ShortStr("send, and fail") : NowText(plan);
  // Must come before AddDueRows, which asks days for the next send of this position.
  days.Add(job.days);

  if (!reading.stopped) AddDueRows(report, reading, plan, moment, days, position);
  if (has_values) {
    AddFlagRows(report, reading, plan, looker, facts, position, moment, jobs);
    AddCommandRows(report, reading.values, plan);
    AddFileFindings(report, reading.values);
  }
  if (!options.run.log.Empty()) AddLastResultRows(report, job.last);
  if (options.run.timeout_minutes > 0) {
    report.AddRow("timeout", IntToText(options.run.timeout_minutes) + " minutes",
                  "a processor running longer is stopped, and its job fails");
  }
  report.AddRow("a run would", ActionText(plan, options));
  ShortStr unreadable = ShortStr("\"Fatal: ") + kProcessorFailed + "\": " + trouble;
  // At most one of these errors is added, the nearest first: a stop now, a send that fails now,
  // then what would hit a later run. A job that is not due but whose flag directory is missing
  // ends in the third.
  if (plan.outcome == JobOutcome::kStop) {
    report.AddError(ShortStr("a run stops here: ") + StopReason(reading, plan));
  } else if (fails) {
    report.AddError(ShortStr("a run stops here with ") + unreadable);
  } else if (when_due.outcome == JobOutcome::kStop && plan.outcome != JobOutcome::kSend) {
    report.AddError(ShortStr("a run that sends this job stops with \"Fatal: ") + when_due.text +
                    "\": " + StopReason(reading, when_due));
  } else if (!readable) {
    report.AddError(ShortStr("a run that sends this job stops with ") + unreadable);
  }

  // Comes after the rows, or FlagNote could name this config as the earlier sender of its own job.
  // From here on a later config with the same flag file finds it made.
  if (plan.outcome == JobOutcome::kSend && !fails) looker.NoteMade(slot, position);
  // A config that stops the run leaves the values as they were before it (keep-going).
  // A config left for a reader's lock has failed as well.
  if (job.days.checked_day != JobOutcome::kStop && job.days.checked_day != JobOutcome::kLeft) {
    // A config that is not due or already sent hands its values on too, so skipping it does not
    // change what the next one inherits.
    CarryOver(reading, plan, position, carried);
  }
  if (options.list) {
    for (int i = 0; i < report.FindingCount(); ++i) {
      // The first kListFindings are kept with the job and the rest are counted. With two over that
      // limit and one the report did not keep, more_findings grows by three.
      if (i < kListFindings) {
        job.findings[job.finding_count++] = {report.FindingIsError(i), report.FindingText(i)};
      } else {
        ++job.more_findings;
      }
    }
    job.more_findings += report.UnshownFindings();
    // The list is printed after the last config, so the block is thrown away here instead of being
    // shown.
    report.DropBlock();
  } else {
    report.PrintBlock();
  }
}

// Explains a plan that stopped, by the step it stopped at. CheckConfig passes either plan, the one
// for the checked day or the one for a due day, always with the reading of the config as it is.
ShortStr StopReason(const JobReading& reading, const JobPlan& plan) {
  switch (plan.step) {
    case JobStep::kReading:
      // The reading came to its end and the plan still stopped there: that is the work of
      // --strict, for warnings or for a missing when line.
      if (!reading.stopped) {
        return reading.warnings > 0 ? "a run with --strict stops at a config with warnings"
                                    : "a run with --strict stops at a config without a when line";
      }
      if (reading.name_cut) return "its name is longer than 255 bytes";
      if (reading.line_cut) return "its line goes on past the 255 bytes a run reads";
      if (reading.nested_too_deep) {
        return ShortStr("a run reads includes only ") + IntToText(kMostIncludeLevels) +
               " levels deep";
      }
      if (reading.result == ParseCannotOpen) {
        return "it cannot be opened, or its full path is over 255 bytes";
      }
      if (reading.result == ParseCannotRead) return "it cannot be read";
      // What is left once the causes above are ruled out is a when line that gives no schedule; it
      // is read again to tell an empty one from a wrong one.
      return ReadSchedule(reading.when).kind == kScheduleEmpty
                 ? "a when line without a schedule"
                 : "a schedule is daily, weekly DAYS or monthly DAYS, unquoted";
    // For "fileecho not defined" the first blank is at 9, so the 8 bytes before it are taken:
    // fileecho.
    case JobStep::kValues:
      // The text names the value first: "fileecho not defined".
      return ShortStr("no line of this config or an earlier one sets ") +
             SubText(plan.text, 1, FindText(" ", plan.text) - 1);
    case JobStep::kFlagName:
      if (NeedsUnfoundProgramDir(reading.values.flagname)) {
        return "a flag name without a directory goes to the program's directory, which the system "
               "does not tell (no /proc), and is never guessed";
      }
      return "its full path is over 255 bytes";
    case JobStep::kFlagPlace:
      return FlagPlaceText(plan.flag.place);
    case JobStep::kFlagFile:
      // The step before judged the place of the flag; this one is about making or writing the
      // file, so the system's own reason can be added.
      return FlagProblem(plan.flag);
    case JobStep::kCommand:
      return ShortStr("the command is ") +
             (plan.command_length < 0 ? ShortStr("over 64 KiB")
                                      : IntToText(plan.command_length) + " bytes") +
             " after macro expansion; this build's interpreter takes " +
             IntToText(MaxCommandLength());
  }
  return ShortStr();
}

}  // namespace hatchlet
