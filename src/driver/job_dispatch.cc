// Carrying out a due job: the once-a-day test under the job lock, the macros, the processor and
// the flag file.
#include "diag/diag.h"
#include "driver/driver.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

bool SentOnTheJobsDay() { return SentOnOrAfter(FileDate(Job.flagname), JobMoment.local); }

void SkipAs(const char* why) {
  ConsoleWriteLine(ShortStr("  ") + NamePart(Job.filename) + why + "\r\n");
  Job.SkipJob = true;
}

}  // namespace

void CheckSentToday() {
  ShortStr full_path;
  if (!CompleteFlagName(Job.flagname, full_path)) Fatal("flagname is too long");
  // A job done today costs one file test and takes no lock.
  if (SentOnTheJobsDay()) return SkipAs(" had been already sent today");
  if (!LockJob(full_path)) return SkipAs(" is being sent by another run");
  // Held until the flag file is made: a run that took the job meanwhile has made it by now.
  if (SentOnTheJobsDay()) {
    UnlockJob();
    return SkipAs(" had been already sent today");
  }
  // A flag file that cannot be made would have the job sent again at every run.
  if (!EmptyFileCanBeMade(Job.flagname)) Fatal(ShortStr("Unable to create file ") + Job.flagname);
}

void ExpandMacros() {
  if (!ExpandJobMacros(Job, Job.runstring)) Fatal("runstring is too long after macro expansion");
}

void RunProcessor() {
  ConsoleWriteLine(ShortStr("  sending file ") + Job.filename);
  ConsoleWrite("\r");
  RunCommandInterpreter(Job.runstring, {Job.fileecho, Job.filename, NamePart(Job.filename),
                                        Job.description, Job.flagname});
  if (StopRequested()) {
    // The processor was passed the request; if it finished its work all the same, it is done.
    if (ChildExitCode() == 0) FinishJob();
    Fatal("the run was stopped by a signal");
  }
  if (ChildExitCode() != 0) Fatal("fileecho processor returned non-zero exitcode");
}

void FinishJob() {
  ConsoleWriteLine(ShortStr("  creating flag ") + Job.flagname);
  // Dated with the job's moment, so that a processor that ran past midnight leaves the next
  // day's send to the next day; never moved back behind a date it has already.
  PackedFileTime when = PackFileTime(JobMoment.local);
  PackedFileTime now_dated = FileDate(Job.flagname);
  if (now_dated != kMissingFile && static_cast<uint32_t>(now_dated) > static_cast<uint32_t>(when)) {
    when = now_dated;
  }
  if (!CreateEmptyFile(Job.flagname, when)) {
    Warning(ShortStr("Unable to create file ") + Job.flagname);
  }
  UnlockJob();
  ConsoleWriteLine("done!\r\n");
  Job.DueToday = false;
}

}  // namespace hatchlet
