// Carrying out a due job: the once-a-day test, the macros, the processor and the flag file.
#include "diag/diag.h"
#include "driver/driver.h"
#include "platform/platform.h"

namespace hatchlet {

void CheckSentToday() {
  if (DirectoryPart(Job.flagname).Empty()) {
    ShortStr completed = ProgramDir;
    // A cut path would name some other file as the flag.
    if (!completed.Append(Job.flagname)) Fatal("flagname is too long");
    Job.flagname = completed;
  }
  // Held until the flag file is made, so that a run started meanwhile waits and then sees it.
  LockJob(Job.flagname);
  if (IsToday(UnpackFileTime(FileDate(Job.flagname)))) {
    UnlockJob();
    ConsoleWriteLine(ShortStr("  ") + NamePart(Job.filename) + " had been already sent today\r\n");
    Job.SkipJob = true;
  }
}

void ExpandMacros() {
  bool fits = ReplaceAll(Job.runstring, "@FileName@", Job.filename, false);
  fits &= ReplaceAll(Job.runstring, "@FileNameOnly@", NamePart(Job.filename), false);
  fits &= ReplaceAll(Job.runstring, "@FileEcho@", Job.fileecho, false);
  fits &= ReplaceAll(Job.runstring, "@Description@", Job.description, false);
  // A command cut short is a different command; it must never run.
  if (!fits || Job.runstring.Length() > MaxCommandLength()) {
    Fatal("runstring is too long after macro expansion");
  }
}

void RunProcessor() {
  ConsoleWriteLine(ShortStr("  sending file ") + Job.filename);
  ConsoleWrite("\r");
  RunCommandInterpreter(Job.runstring);
  if (ChildExitCode() != 0) Fatal("fileecho processor returned non-zero exitcode");
}

void FinishJob() {
  ConsoleWriteLine(ShortStr("  creating flag ") + Job.flagname);
  if (!CreateEmptyFile(Job.flagname)) Warning(ShortStr("Unable to create file ") + Job.flagname);
  UnlockJob();
  ConsoleWriteLine("done!\r\n");
  Job.DueToday = false;
}

}  // namespace hatchlet
