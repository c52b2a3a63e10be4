// The plan of one job: what the run does with a config it has read, in the order of the run's
// steps, from the reading, the job's moment and what is known of its flag file.
#include "driver/job_plan.h"
#include "platform/rules/file_mask.h"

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

// Byte by byte, a name that another begins with first.
bool ComesAfter(const ShortStr& a, const ShortStr& b) {
  for (int i = 1; i <= a.Length() && i <= b.Length(); ++i) {
    if (a[i] != b[i]) return a[i] > b[i];
  }
  return a.Length() > b.Length();
}

// The newest usable match of the mask: the latest modification date, a tie to the greater name.
// A name that the interpreter would read more than a name in is passed over, loudly; a name
// whose full path would be cut is some other file.
void FindNewest(const ShortStr& mask, FlagLooker& looker, JobFile& file) {
  GrowableArray<FileMatch> found;
  PlatformStatus = SystemError();
  looker.MatchesOf(mask, found);
  file.unsearchable = PlatformStatus.Failed();
  ShortStr directory = DirectoryPart(mask);
  int best = -1;
  ShortStr best_name;
  for (int i = 0; i < found.Count(); ++i) {
    ShortStr name = directory;
    ShortStr full;
    if (!name.Append(found[i].name) || !FullPathFits(name, full)) continue;
    if (UnsafeInCommand(InterpreterQuoting(), found[i].name)) {
      if (file.unsafe < JobFile::kShownUnsafe) file.unsafe_names[file.unsafe] = name;
      ++file.unsafe;
      continue;
    }
    ++file.matches;
    // Compared unsigned: from 2044 on the packed year sets the sign bit.
    auto date = static_cast<uint32_t>(found[i].date);
    auto best_date = best < 0 ? 0u : static_cast<uint32_t>(found[best].date);
    if (best < 0 || date > best_date ||
        (date == best_date && ComesAfter(found[i].name, found[best].name))) {
      best = i;
      best_name = name;
    }
  }
  // In the order of their names, whatever order the directory keeps them in.
  int shown = file.unsafe < JobFile::kShownUnsafe ? file.unsafe : JobFile::kShownUnsafe;
  for (int i = 1; i < shown; ++i) {
    for (int j = i; j > 0 && ComesAfter(file.unsafe_names[j - 1], file.unsafe_names[j]); --j) {
      ShortStr earlier = file.unsafe_names[j];
      file.unsafe_names[j] = file.unsafe_names[j - 1];
      file.unsafe_names[j - 1] = earlier;
    }
  }
  if (best < 0) return;
  file.name = best_name;
  file.present = true;
  file.date = found[best].date;
}

// Whether a file of those dates changed or arrived after the flag's date; a flag that marks no
// send (none, one made for a lock, one dated ahead) was never sent.
bool ChangedSince(const JobFile& file, const JobPlan& plan) {
  if (plan.flag.date == kMissingFile || plan.flag_made_for_lock || plan.flag_dated_ahead) {
    return true;
  }
  auto last = static_cast<uint32_t>(plan.flag.date);
  auto later = [last](PackedFileTime t) {
    return t != kMissingFile && static_cast<uint32_t>(t) > last;
  };
  return later(file.date) || later(file.arrival);
}

// The job's file as it is now: the filename, or the newest match of its mask.
void LookAtFile(const JobValues& values, FlagLooker& looker, JobPlan& plan) {
  JobFile& file = plan.file;
  file = JobFile{};
  file.name = values.filename;
  // A job sent whatever its file is spends no file test on it.
  if (plan.sendif == SendIf::kAlways && !values.newest) return;
  file.looked = true;
  if (values.newest) {
    FindNewest(values.filename, looker, file);
  } else {
    file.date = looker.FileDateOf(values.filename);
    file.present = file.date != kMissingFile;
  }
  if (plan.sendif != SendIf::kChanged || !file.present) return;
  file.arrival = looker.ArrivalDateOf(file.name);
  file.changed = ChangedSince(file, plan);
}

// Decides by the job's file; false when the job goes no further.
bool FileDecides(const JobValues& values, JobPlan& plan) {
  const JobFile& file = plan.file;
  if (plan.sendif == SendIf::kAlways) {
    if (!values.newest || file.present) return true;
    Stop(plan, JobStep::kFile, ShortStr("no file matches ") + values.filename);
    return false;
  }
  if (!file.present) {
    plan.outcome = JobOutcome::kNotThere;
    plan.text = ShortStr("  ") + NamePart(file.name) + " is not there yet, nothing to send today";
    return false;
  }
  if (plan.sendif == SendIf::kChanged && !file.changed) {
    plan.outcome = JobOutcome::kUnchanged;
    plan.text = ShortStr("  ") + NamePart(file.name) + " has not changed since it was last sent";
    return false;
  }
  return true;
}

// The values with the job's file in place of a mask: what the macros and the environment show.
JobValues WithFile(const JobValues& values, const JobPlan& plan) {
  JobValues job = values;
  if (plan.file.looked) job.filename = plan.file.name;
  return job;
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
  plan.sendif = reading.sendif;
  plan.file.name = values.filename;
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
  plan.flag_name = values.flagname;
  plan.flag_completed = CompleteFlagName(plan.flag_name, plan.flag_full_path);
  if (plan.flag_completed) {
    plan.flag = looker.Look(plan.flag_name, plan.flag_full_path);
    plan.flag_dated_ahead = DatedAhead(plan.flag.date, moment.local);
    plan.flag_made_for_lock = MadeForLock(plan.flag.date);
  }
  // The check shows the file and the command on any day; a run looks only once it must.
  if (thorough) {
    LookAtFile(values, looker, plan);
    Expand(WithFile(values, plan), plan);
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
  // The file is looked at only now, and again under the lock, so that it is the one sent.
  if (!thorough) LookAtFile(values, looker, plan);
  if (!FileDecides(values, plan)) return plan;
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
  if (!thorough) Expand(WithFile(values, plan), plan);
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
