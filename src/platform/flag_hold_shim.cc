// The flag file held for a job, over the job lock and the empty-file calls. (Interim: the flag
// file itself becomes the lock.)
#include "platform/platform.h"

namespace hatchlet {
namespace {

ShortStr held_name;
bool holding = false;

}  // namespace

FlagHold HoldFlagFile(const ShortStr& flagname) {
  ShortStr full;
  FullPathFits(flagname, full);
  if (!LockJob(full)) return FlagHold::kHeldByRun;
  if (!EmptyFileCanBeMade(flagname)) {
    UnlockJob();
    return FlagHold::kCannotBeMade;
  }
  held_name = flagname;
  holding = true;
  return FlagHold::kHeld;
}

PackedFileTime HeldFlagDate() { return FileDate(held_name); }

bool DateHeldFlag(PackedFileTime when) {
  bool dated = CreateEmptyFile(held_name, when);
  ReleaseHeldFlag();
  return dated;
}

void ReleaseHeldFlag() {
  if (!holding) return;
  holding = false;
  UnlockJob();
}

FlagFacts LookAtFlagFile(const ShortStr& name) {
  FlagFacts facts;
  facts.verdict = JudgeEmptyFile(name);
  facts.exists = FileDate(name) != kMissingFile;
  TextFile file;
  if (facts.exists && OpenForReading(file, name)) {
    facts.not_empty = !file.AtEnd();
    file.Close();
  }
  ClearIoError();
  return facts;
}

}  // namespace hatchlet
