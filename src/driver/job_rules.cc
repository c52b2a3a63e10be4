// The rules a due job is sent by: where its flag file is, when it counts as sent, and the
// command its macros make.
#include "driver/driver.h"

namespace hatchlet {

bool CompleteFlagName(ShortStr& flagname, ShortStr& full_path) {
  if (DirectoryPart(flagname).Empty()) {
    ShortStr completed = ProgramDir;
    // A cut path would name some other file as the flag.
    if (!ProgramDirKnown || !completed.Append(flagname)) return false;
    flagname = completed;
  }
  return FullPathFits(flagname, full_path);
}

namespace {

bool LeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The day after, as year, month and day.
DateParts NextDay(const DateParts& day) {
  static constexpr int32_t kDaysIn[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  DateParts next{day.year, day.month, day.day + 1, 0, 0, 0};
  int32_t days = day.month == 2 && LeapYear(day.year) ? 29 : kDaysIn[(day.month + 11) % 12];
  if (next.day > days) {
    next.day = 1;
    if (++next.month > 12) {
      next.month = 1;
      ++next.year;
    }
  }
  return next;
}

// -1, 0 or 1 as the first date's day comes before, on or after the second's.
int CompareDays(const DateParts& a, const DateParts& b) {
  if (a.year != b.year) return a.year < b.year ? -1 : 1;
  if (a.month != b.month) return a.month < b.month ? -1 : 1;
  if (a.day != b.day) return a.day < b.day ? -1 : 1;
  return 0;
}

}  // namespace

// The day after counts too: another run may have sent the job after midnight. Two or more days
// ahead no run on this clock can have dated it (the clock was set back), and counting it would
// lose every day until that date comes.
bool SentOnOrAfter(PackedFileTime flag_date, const DateParts& day) {
  if (flag_date == kMissingFile) return false;
  DateParts d = UnpackFileTime(flag_date);
  return CompareDays(d, day) >= 0 && CompareDays(d, NextDay(day)) <= 0;
}

void JobMacroRows(const JobRecord& job, MacroReplacement (&rows)[kJobMacroCount]) {
  rows[0] = {"@FileName@", job.filename};
  rows[1] = {"@FileNameOnly@", NamePart(job.filename)};
  rows[2] = {"@FileEcho@", job.fileecho};
  rows[3] = {"@Description@", job.description};
}

bool ExpandJobMacros(const JobRecord& job, ShortStr& command) {
  MacroReplacement rows[kJobMacroCount];
  JobMacroRows(job, rows);
  // In full before the length is judged: a later macro may make the text shorter again. A
  // command cut short is a different command; it must never run.
  ShortStr expanded = job.runstring;
  if (!ExpandInFull(expanded, rows, kJobMacroCount, MaxCommandLength())) return false;
  command = expanded;
  return true;
}

}  // namespace hatchlet
