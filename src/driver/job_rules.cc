// The rules a job's flag file is judged by: where it is, when it counts as sent, and which day
// it missed.
#include "driver/job_plan.h"

namespace hatchlet {
namespace {

// A run that makes a flag file for its lock dates it so: no day of a send.
constexpr DateParts kLockDate = {1980, 1, 1, 0, 0, 0};

// How far a missed day is looked for: a year and more names every day a schedule can name.
constexpr int32_t kMostMissedDays = 400;

DateParts DayOf(PackedFileTime t) {
  DateParts d = UnpackFileTime(t);
  return {d.year, d.month, d.day, 0, 0, 0};
}

}  // namespace

bool CompleteFlagName(ShortStr& flagname, ShortStr& full_path) {
  if (DirectoryPart(flagname).Empty()) {
    ShortStr completed = ProgramDir;
    // A cut path would name some other file as the flag.
    if (!ProgramDirKnown || !completed.Append(flagname)) return false;
    flagname = completed;
  }
  return FullPathFits(flagname, full_path);
}

bool NeedsUnfoundProgramDir(const ShortStr& flagname) {
  return DirectoryPart(flagname).Empty() && !ProgramDirFound;
}

// The day after counts too: another run may have sent the job after midnight. Later than that,
// the clock was set back: such a date must not hold the job back until it comes.
bool CountsAsSent(PackedFileTime flag_date, const DateParts& day) {
  if (flag_date == kMissingFile) return false;
  int32_t ahead = DaysBetween(day, DayOf(flag_date));
  return ahead == 0 || ahead == 1;
}

bool SentAfterMoment(PackedFileTime flag_date, const DateParts& moment) {
  // Compared unsigned: from 2044 on the packed year sets the sign bit.
  return CountsAsSent(flag_date, moment) &&
         static_cast<uint32_t>(flag_date) > static_cast<uint32_t>(PackFileTime(moment));
}

bool DatedAhead(PackedFileTime flag_date, const DateParts& day) {
  return flag_date != kMissingFile && DaysBetween(day, DayOf(flag_date)) >= 2;
}

bool MadeForLock(PackedFileTime flag_date) { return flag_date == PackFileTime(kLockDate); }

bool MissedDay(const Schedule& schedule, PackedFileTime flag_date, const DateParts& day,
               DateParts& missed) {
  if (flag_date == kMissingFile || MadeForLock(flag_date)) return false;
  DateParts sent = DayOf(flag_date);
  int32_t back = DaysBetween(sent, day) - 1;  // the days between the send and `day`
  if (back > kMostMissedDays) back = kMostMissedDays;
  for (int32_t n = 1; n <= back; ++n) {
    DateParts d = AddDays(day, -n);
    if (DueOn(schedule, d)) {
      missed = d;
      return true;
    }
  }
  return false;
}

}  // namespace hatchlet
