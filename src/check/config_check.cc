// One config, in the steps a run takes it: read it, the five values, the flag name, the
// sent-today test, the flag file, the macros, the send. What would stop the run ends the check
// there; what would stop a later run that sends the job is reported as an error and the check
// goes on, as the run would.
#include "check/check.h"
#include "diag/diag.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

int current_position = 0;
bool reading = false;  // a fatal stop now comes from the config's lines

const char* ReadingProblem(ParseResult r) {
  if (r == ParseCannotOpen) return "it cannot be opened, or its full path is over 255 bytes";
  return "it cannot be read";
}

void AddAction(const ShortStr& action) { AddRow("a run would", action); }

void ErrorWhenSent(const ShortStr& fatal_text, const ShortStr& reason) {
  AddError(ShortStr("a run that sends this job stops with \"Fatal: ") + fatal_text +
           "\": " + reason);
}

}  // namespace

void CheckConfig(int position) {
  current_position = position;
  BeginBlock(ConfigArgument(position));
  BeginConfigValues(position);
  ConfigName = ConfigArgument(position);
  if (!ConfigArgumentFits(position)) {
    StopRun("config was NOT parsed successfully", "its name is longer than 255 bytes");
  }
  JobMoment = CheckedMoment;
  // A file without a "when" line is not due, whatever the file before it was.
  Job.DueToday = false;
  reading = true;
  ParseResult r = ReadConfig(ConfigName);
  reading = false;
  if (r != ParseOk) StopRun("config was NOT parsed successfully", ReadingProblem(r));
  AddValueRows(true);
  AddScheduleRows(position);
  bool due = Job.DueToday;
  if (const char* missing = FirstMissingValue(Job)) {
    StopRun(ShortStr(missing) + " not defined",
            ShortStr("no line of this config or an earlier one sets ") + missing);
  }

  FlagView flag = LookAtFlag(Job.flagname);
  AddFlagRows(flag, position);
  if (due && !flag.fits) StopRun("flagname is too long", "its full path is over 255 bytes");
  if (!flag.fits) ErrorWhenSent("flagname is too long", "its full path is over 255 bytes");
  if (due && !(flag.name == Job.flagname)) {
    Job.flagname = flag.name;
    NoteChangedByRun(kValueFlagname);
  }
  bool sent = flag.fits && SentOnOrAfter(flag.date, CheckedMoment.local);
  ShortStr problem = flag.fits ? FlagFileProblem(flag.name) : ShortStr();

  ShortStr command;
  ShortStr too_long;
  bool expands = AddCommandRows(command, too_long);

  if (!due || sent) {
    AddAction(!due ? "skip: not due (\"nothing to send today\")"
                   : ShortStr("skip: \"") + NamePart(Job.filename) +
                         " had been already sent today\"");
    if (!problem.Empty()) ErrorWhenSent(ShortStr("Unable to create file ") + flag.name, problem);
    if (!expands) ErrorWhenSent("runstring is too long after macro expansion", too_long);
  } else {
    if (!problem.Empty()) StopRun(ShortStr("Unable to create file ") + Job.flagname, problem);
    if (!expands) StopRun("runstring is too long after macro expansion", too_long);
    // As if the processor succeeded: the record keeps the expanded command, and later configs
    // find the flag file made.
    Job.runstring = command;
    NoteChangedByRun(kValueRunstring);
    NoteFlagMade(flag, position);
    Job.DueToday = false;
    AddAction(ShortStr("send: ") + command);
  }
  PrintBlock();
}

void StopRun(const ShortStr& fatal_text, const ShortStr& reason) {
  // The values as the reading left them; what its later lines would have set is not known.
  if (reading && !ValueRowsAdded()) AddValueRows(false);
  AddAction(ShortStr("stop: Fatal: ") + fatal_text);
  AddError(reason.Empty() ? ShortStr("the run stops here") : reason);
  PrintBlock();
  if (current_position < ConfigCount()) {
    ConsoleWrite(ShortStr("not handled, since the run stops at ") +
                 ConfigArgument(current_position) + ":");
    EndLine();
    for (int p = current_position + 1; p <= ConfigCount(); ++p) {
      ConsoleWrite("  ");
      ConsoleWrite(Printable(ConfigArgument(p)));
      EndLine();
    }
    EndLine();
  }
  EndCheck();
}

}  // namespace hatchlet
