// The plan of one job: what the run does with a config it has read, in the order of the run's
// steps, from the reading, the job's moment and what is known of its flag file.
#include "driver/job_plan.h"

namespace hatchlet {
namespace {

void Stop(JobPlan& plan, JobStep step, const ShortStr& text) {
  plan.outcome = JobOutcome::kStop;
  plan.step = step;
  plan.text = text;
}

void Skip(JobPlan& plan, JobOutcome outcome, const JobValues& values, const char* why) {
  plan.outcome = outcome;
  plan.text = ShortStr("  ") + NamePart(values.filename) + why;
}

void Expand(const JobValues& values, JobPlan& plan) {
  plan.command_fits = ExpandJobMacros(values, plan.command, nullptr, plan.command_length);
  plan.processor = ProcessorValuesOf(values);
}

// Whether the schedule names a day missed since the flag's date, for a catch-up run.
bool CatchesUp(const JobReading& reading, const DateParts& day, JobPlan& plan) {
  if (!plan.flag_completed) return false;  // a flag name that cannot be completed only means no
  return MissedDay(reading.schedule, plan.flag.date, day, plan.missed_day);
}

}  // namespace

JobPlan PlanJob(const JobReading& reading, const ClockMoment& moment, const RunOptions& options,
                FlagLooker& looker, const JobPlan* first) {
  JobPlan plan;
  const JobValues& values = reading.values;
  plan.after = values;
  plan.due = reading.due;
  if (reading.stopped) {
    Stop(plan, JobStep::kReading, reading.stop);
    return plan;
  }
  // A strict run takes a warning, or a config that can never be due, for the fault it hides.
  if (options.strict && (reading.warnings > 0 || !reading.when_read)) {
    Stop(plan, JobStep::kReading,
         reading.full_path + (reading.warnings > 0 ? kStrictWarnings : kStrictNoWhen));
    return plan;
  }
  if (const char* missing = FirstMissingValue(values)) {
    Stop(plan, JobStep::kValues, ShortStr(missing) + " not defined");
    return plan;
  }
  // A run spends nothing more on a job that is not due; the check shows all of it.
  bool thorough = looker.LooksAtJobsNotDue();
  if (!plan.due && !options.catch_up && !thorough) {
    plan.outcome = JobOutcome::kNotDue;
    return plan;
  }
  if (thorough) Expand(values, plan);
  plan.flag_name = values.flagname;
  plan.flag_completed = CompleteFlagName(plan.flag_name, plan.flag_full_path);
  if (plan.flag_completed) {
    plan.flag = looker.Look(plan.flag_name, plan.flag_full_path);
    plan.flag_dated_ahead = DatedAhead(plan.flag.date, moment.local);
    plan.flag_made_for_lock = MadeForLock(plan.flag.date);
  }
  if (!plan.due && first != nullptr) {
    // Holding the flag tells no date where it cannot be held; the first look decided.
    plan.caught_up = first->caught_up;
    plan.missed_day = first->missed_day;
    plan.due = plan.caught_up;
  } else if (!plan.due) {
    plan.caught_up = options.catch_up && CatchesUp(reading, moment.local, plan);
    plan.due = plan.caught_up;
  }
  if (!plan.due) {
    plan.outcome = JobOutcome::kNotDue;
    return plan;
  }

  // From here on the run has completed the flag name into the record.
  if (!plan.flag_completed) {
    Stop(plan, JobStep::kFlagName,
         NeedsUnfoundProgramDir(values.flagname)
             ? ShortStr("Unable to create file ") + values.flagname
             : ShortStr("flagname is too long"));
    return plan;
  }
  plan.after.flagname = plan.flag_name;
  // Before the sent-today test: a flag that another user could have planted never reads as sent.
  if (plan.flag.place != FlagPlace::kUsable) {
    Stop(plan, JobStep::kFlagPlace, ShortStr("Unable to create file ") + plan.flag_name);
    return plan;
  }
  // Forced, only a send made after this job's moment still counts: another run's.
  bool sent = options.force ? SentAfterMoment(plan.flag.date, moment.local)
                            : CountsAsSent(plan.flag.date, moment.local);
  if (sent) {
    Skip(plan, JobOutcome::kSentAlready, values, " had been already sent today");
    return plan;
  }
  plan.forced = options.force && CountsAsSent(plan.flag.date, moment.local);
  if (plan.flag.judged) {
    if (plan.flag.verdict != EmptyFileVerdict::kCanBeMade) {
      Stop(plan, JobStep::kFlagFile, ShortStr("Unable to create file ") + plan.flag_name);
      return plan;
    }
    if (plan.flag.held_by_run) {
      Skip(plan, JobOutcome::kHeldElsewhere, values, " is being sent by another run");
      return plan;
    }
    if (plan.flag.held_by_reader || plan.flag.in_use) {
      plan.outcome = JobOutcome::kLeft;
      plan.step = JobStep::kFlagFile;
      plan.text = plan.flag_full_path + (plan.flag.in_use ? kLeftInUse : kLeftForReader);
      return plan;
    }
    plan.no_lock_warning = plan.flag.no_locks;
  }
  if (!thorough) Expand(values, plan);
  if (options.mark_sent) {
    // No processor is started, so no command needs to fit; the next config starts from what a
    // send would have left.
    plan.outcome = JobOutcome::kSend;
    plan.marks_sent = true;
    if (plan.command_fits) plan.after.runstring = plan.command;
    return plan;
  }
  if (!plan.command_fits) {
    Stop(plan, JobStep::kCommand, "runstring is too long after macro expansion");
    return plan;
  }
  plan.outcome = JobOutcome::kSend;
  plan.after.runstring = plan.command;
  return plan;
}

}  // namespace hatchlet
