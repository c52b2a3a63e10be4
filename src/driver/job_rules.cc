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

// Later than the day counts too: another run may have sent the job after midnight.
bool SentOnOrAfter(PackedFileTime flag_date, const DateParts& day) {
  if (flag_date == kMissingFile) return false;
  DateParts d = UnpackFileTime(flag_date);
  if (d.year != day.year) return d.year > day.year;
  if (d.month != day.month) return d.month > day.month;
  return d.day >= day.day;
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
