// The plan of one job: what the run does with a config it has read, in the order of the run's
// steps, from the reading, the job's moment and what is known of its flag file.
#include "driver/driver.h"

namespace hatchlet {
namespace {

JobPlan& Stop(JobPlan& plan, JobStep step, const ShortStr& text) {
  plan.outcome = JobOutcome::kStop;
  plan.step = step;
  plan.text = text;
  return plan;
}

JobPlan& Skip(JobPlan& plan, JobOutcome outcome, const JobValues& values, const char* why) {
  plan.outcome = outcome;
  plan.text = ShortStr("  ") + NamePart(values.filename) + why;
  return plan;
}

// Whether the schedule names a day missed since the flag's date, for a catch-up run.
bool CatchesUp(const JobReading& reading, const DateParts& day, JobPlan& plan) {
  if (!plan.flag_completed) return false;  // a flag name that cannot be completed only means no
  return MissedDay(reading.schedule, plan.flag.date, day, plan.missed_day);
}

}  // namespace

JobPlan PlanJob(const JobReading& reading, const ClockMoment& moment, const RunOptions& options,
                FlagLooker& looker) {
  JobPlan plan;
  const JobValues& values = reading.values;
  plan.after = values;
  plan.due = reading.due;
  if (reading.stopped) return Stop(plan, JobStep::kReading, reading.stop);
  if (const char* missing = FirstMissingValue(values)) {
    return Stop(plan, JobStep::kValues, ShortStr(missing) + " not defined");
  }
  plan.command_fits = ExpandJobMacros(values, plan.command, nullptr, plan.command_length);
  plan.processor = ProcessorValuesOf(values);

  plan.flag_name = values.flagname;
  plan.flag_completed = CompleteFlagName(plan.flag_name, plan.flag_full_path);
  bool looks = plan.due || options.catch_up || looker.LooksAtJobsNotDue();
  if (plan.flag_completed && looks) {
    plan.flag = looker.Look(plan.flag_name, plan.flag_full_path);
    plan.flag_dated_ahead = DatedAhead(plan.flag.date, moment.local);
    plan.flag_made_for_lock = MadeForLock(plan.flag.date);
  }
  if (!plan.due) {
    plan.caught_up = options.catch_up && CatchesUp(reading, moment.local, plan);
    plan.due = plan.caught_up;
  }
  if (!plan.due) {
    plan.outcome = JobOutcome::kNotDue;
    return plan;
  }

  // From here on the run has completed the flag name into the record.
  if (!plan.flag_completed) return Stop(plan, JobStep::kFlagName, "flagname is too long");
  plan.after.flagname = plan.flag_name;
  if (CountsAsSent(plan.flag.date, moment.local)) {
    return Skip(plan, JobOutcome::kSentAlready, values, " had been already sent today");
  }
  if (plan.flag.judged) {
    if (plan.flag.verdict != EmptyFileVerdict::kCanBeMade) {
      return Stop(plan, JobStep::kFlagFile, ShortStr("Unable to create file ") + plan.flag_name);
    }
    if (plan.flag.held_by_run) {
      return Skip(plan, JobOutcome::kHeldElsewhere, values, " is being sent by another run");
    }
    plan.lock_warning = plan.flag.held_by_reader;
  }
  if (!plan.command_fits) {
    return Stop(plan, JobStep::kCommand, "runstring is too long after macro expansion");
  }
  plan.outcome = JobOutcome::kSend;
  plan.after.runstring = plan.command;
  return plan;
}

}  // namespace hatchlet
