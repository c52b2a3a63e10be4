// A job's flag file: where the run would put it, when it was last sent (on disk, or by an earlier
// config of this run), whether another config shares it, and whether it could be made.
#include "check/check.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

constexpr int kMaxFlags = 255;  // as many as a run has configs

struct KnownFlag {
  ShortStr full_path;
  int config = 0;
};

// The flag files of the configs so far, and those this run would have made.
KnownFlag seen[kMaxFlags];
int seen_count = 0;
KnownFlag made[kMaxFlags];
int made_count = 0;

ShortStr DateTimeOf(PackedFileTime t) {
  DateParts d = UnpackFileTime(t);
  CalendarDate day{d.year, d.month, d.day};
  return IsoDateText(day) + " " + TwoDigitText(d.hour) + ":" + TwoDigitText(d.minute);
}

ShortStr DateNote(const FlagView& flag) {
  if (flag.made_by != 0) {
    return ShortStr("sent by ") + ConfigArgument(flag.made_by) + " earlier in this run";
  }
  if (flag.date == kMissingFile) return "never sent";
  ShortStr note = ShortStr("last sent ") + DateTimeOf(flag.date);
  DateParts d = UnpackFileTime(flag.date);
  CalendarDate day{d.year, d.month, d.day};
  if (SentOnOrAfter(flag.date, CheckedMoment.local) && !(day == CheckedDate)) {
    note = note + ", after the checked day: counts as sent";
  }
  return note;
}

}  // namespace

FlagView LookAtFlag(const ShortStr& flagname) {
  FlagView flag;
  flag.name = flagname;
  flag.fits = CompleteFlagName(flag.name, flag.full_path);
  if (!flag.fits) return flag;
  for (int i = made_count - 1; i >= 0; --i) {
    if (made[i].full_path == flag.full_path) {
      flag.made_by = made[i].config;
      flag.date = PackFileTime(CheckedMoment.local);
      return flag;
    }
  }
  flag.date = FileDate(flag.name);
  return flag;
}

void AddFlagRows(const FlagView& flag, int position) {
  if (DirectoryPart(Job.flagname).Empty()) {
    AddWarning(ShortStr("flagname names no directory: the flag file goes to the program's ") +
               "directory, " + (ProgramDirKnown ? ProgramDir : ShortStr("which is not known")));
  }
  if (!flag.fits) {
    AddRow("flag file", flag.name, "too long as a full path");
    return;
  }
  AddRow("flag file", flag.full_path, DateNote(flag));
  for (int i = 0; i < seen_count; ++i) {
    if (seen[i].full_path == flag.full_path) {
      AddWarning(ShortStr("flag file shared with ") + ConfigArgument(seen[i].config) +
                 ": whichever is sent first marks both sent");
      break;
    }
  }
  if (seen_count < kMaxFlags) seen[seen_count++] = {flag.full_path, position};
}

void NoteFlagMade(const FlagView& flag, int position) {
  if (made_count < kMaxFlags) made[made_count++] = {flag.full_path, position};
}

ShortStr FlagFileProblem(const ShortStr& flagname) {
  switch (LookAtFlagFile(flagname).verdict) {
    case EmptyFileVerdict::kCanBeMade:
      return ShortStr();
    case EmptyFileVerdict::kNoDirectory:
      return "its directory is missing";
    case EmptyFileVerdict::kDirectoryNotWritable:
      return "its directory takes no new file from this user";
    case EmptyFileVerdict::kNotAFile:
      return "something other than a regular file stands in its place";
    case EmptyFileVerdict::kFileNotWritable:
      return "this user may not write it";
    case EmptyFileVerdict::kSecondLink:
      return "it has another name (a hard link), so it is never used as a flag file";
  }
  return ShortStr();
}

}  // namespace hatchlet
