// Carrying out a due job: the once-a-day test on the flag file held under the job's lock, the
// macros, the processor and the flag's date.
#include "diag/diag.h"
#include "driver/driver.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

constexpr char kSentToday[] = " had been already sent today";

void SkipAs(const char* why) {
  ConsoleWriteLines(ShortStr("  ") + NamePart(Job.filename) + why, 2);
  Job.SkipJob = true;
}

// The job stops before it succeeded: a flag file made for its lock goes again.
[[noreturn]] void StopJob(const ShortStr& text) {
  ReleaseHeldFlag();
  Fatal(text);
}

}  // namespace

void CheckSentToday() {
  ShortStr full_path;
  if (!CompleteFlagName(Job.flagname, full_path)) Fatal("flagname is too long");
  // A job done today costs one file test and takes no lock.
  if (SentOnOrAfter(FileDate(Job.flagname), JobMoment.local)) return SkipAs(kSentToday);
  // A flag file that cannot be held would have the job sent again at every run.
  switch (HoldFlagFile(Job.flagname)) {
    case FlagHold::kCannotBeMade:
      Fatal(ShortStr("Unable to create file ") + Job.flagname);
    case FlagHold::kHeldByRun:
      return SkipAs(" is being sent by another run");
    case FlagHold::kHeldUnlocked:
      Warning(full_path + " is locked by a process that is not a run");
      break;
    case FlagHold::kHeld:
      break;
  }
  // Held now: a run that had the job meanwhile has dated the flag by now.
  if (SentOnOrAfter(HeldFlagDate(), JobMoment.local)) {
    ReleaseHeldFlag();
    return SkipAs(kSentToday);
  }
}

void ExpandMacros() {
  if (!ExpandJobMacros(Job, Job.runstring)) StopJob("runstring is too long after macro expansion");
}

void RunProcessor() {
  ConsoleWriteLine(ShortStr("  sending file ") + Job.filename);
  ConsoleWrite("\r");
  RunCommandInterpreter(Job.runstring, {Job.fileecho, Job.filename, NamePart(Job.filename),
                                        Job.description, Job.flagname});
  if (StopRequested()) {
    // The processor was passed the request; if it finished its work all the same, it is done.
    if (ChildExitCode() == 0) FinishJob();
    StopJob("the run was stopped by a signal");
  }
  if (ChildExitCode() != 0) StopJob("fileecho processor returned non-zero exitcode");
}

void FinishJob() {
  ConsoleWriteLine(ShortStr("  creating flag ") + Job.flagname);
  // Dated with the job's moment, so that a processor that ran past midnight leaves the next
  // day's send to the next day; never moved back behind a date that counts as sent already.
  PackedFileTime when = PackFileTime(JobMoment.local);
  PackedFileTime now_dated = HeldFlagDate();
  if (SentOnOrAfter(now_dated, JobMoment.local) &&
      static_cast<uint32_t>(now_dated) > static_cast<uint32_t>(when)) {
    when = now_dated;
  }
  // Through the handle that holds it: no directory is written, so none made read-only meanwhile
  // can have the job sent again.
  if (!DateHeldFlag(when)) Warning(ShortStr("Unable to create file ") + Job.flagname);
  ConsoleWriteLine("done!\r\n");
  Job.DueToday = false;
}

}  // namespace hatchlet
