// The command a job would run: whole, with the processor it starts, the bytes a macro's value
// hands the interpreter unquoted (marked by the run's own expansion).
#include "check/check.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

// Turns one job's plan into the command part of its report block. AddCommandRows is the way in: it
// shows the planned command, looks up the processor, tells how that is started, and then adds the
// findings. The quoting and pipeline findings expand the macros once more, this time with an
// origin mark per byte, since the plan holds the finished text without those marks.
// InterpreterTrouble is asked earlier, while CheckConfig still decides whether the processor could
// start. Rows and warnings go straight into the report, so the order of the calls is the order of
// the rows.
ShortStr ByteName(uint8_t c) {
  if (c == ' ' || c == '\t') return "a blank";
  if (c == 10) return "a line feed";
  return ShortStr("\"") + CharText(c) + "\"";
}

ShortStr ContextName(QuoteContext context) {
  switch (context) {
    case QuoteContext::kSingleQuotes:
      return "inside '...'";
    case QuoteContext::kDoubleQuotes:
      return "inside \"...\"";
    case QuoteContext::kUnquoted:
      break;
  }
  // Also the way out for kUnquoted, which leaves the switch by its break.
  return "unquoted";
}

// The bytes of one macro's value that the interpreter would take for more than text, each
// named once, grouped by where they stand.
ShortStr UnsafeBytes(const ShortStr& command, const uint8_t* origins, uint8_t row) {
  // The order of the groups in the text. The bytes are stored under the enum's own value, so this
  // table may be reordered freely, but the enum's values must stay within 0 to 2.
  static const QuoteContext kContexts[] = {QuoteContext::kUnquoted, QuoteContext::kSingleQuotes,
                                           QuoteContext::kDoubleQuotes};
  // A working copy, because the loop below wipes marks as it goes and the caller uses the same
  // origins again for the next macro.
  uint8_t judged[ShortStr::kCapacity];
  for (int i = 0; i < command.Length(); ++i) judged[i] = origins[i];
  ShortStr found[3];  // the bytes, by context
  QuoteContext context = QuoteContext::kUnquoted;
  for (int at; (at = FirstUnsafeByte(InterpreterQuoting(), command, judged, row, context)) != 0;) {
    // Positions count from 1 and marks from 0, so this wipes the found byte's mark and those
    // before it: for at = 5, marks 0 to 4. Without it the same byte would be found again without
    // end. The command itself stays whole, so quotes opened earlier still decide the context of
    // later bytes.
    for (int i = 0; i < at; ++i) judged[i] = 0;
    ShortStr& bytes = found[static_cast<int>(context)];
    // A value a&b&c standing unquoted gives "&" twice, and it is listed once. The same byte in
    // another context goes into that context's list as well.
    if (FindText(CharText(command[at]), bytes) == 0) bytes.Append(command[at]);
  }
  ShortStr text;
  for (QuoteContext c : kContexts) {
    const ShortStr& bytes = found[static_cast<int>(c)];
    if (bytes.Empty()) continue;
    if (!text.Empty()) text = text + ", and ";
    // Three bytes are joined as "&", ";" and a blank: a comma before the second, "and" before the
    // last. With two bytes the second is also the last, so there is no comma.
    for (int i = 1; i <= bytes.Length(); ++i) {
      if (i > 1) text = text + (i == bytes.Length() ? " and " : ", ");
      text = text + ByteName(bytes[i]);
    }
    text = text + " " + ContextName(c);
  }
  return text;
}

// Judges the macros one at a time over the same expanded command, so two macros with risky values
// give two warnings. An expansion that fails leaves nothing to judge and returns without a
// finding.
void AddQuotingFindings(CheckReport& report, const JobValues& values) {
  ShortStr command;
  uint8_t origins[ShortStr::kCapacity];
  int32_t length = 0;
  if (!ExpandJobMacros(values, command, origins, length)) return;
  for (int r = 0; r < kMacroRowCount; ++r) {
    // A skipped row still takes up its number: marks are the table index plus one, so r must go on
    // counting over it. Mark 0 is left for bytes that belong to no judged macro.
    if (kMacroRows[r].macro == nullptr) continue;
    ShortStr bytes = UnsafeBytes(command, origins, static_cast<uint8_t>(r + 1));
    if (bytes.Empty()) continue;
    ShortStr advice = QuotedVariable(kMacroRows[r].variable);
    // An empty QuotedVariable means there is no quoted form to recommend, and changing the value
    // is the remaining advice.
    advice = advice.Empty() ? ShortStr("keep them out of the value")
                            : ShortStr("write ") + advice + " instead";
    report.AddWarning(ShortStr(kMacroRows[r].macro) + " puts " + bytes + " into the command; " +
                      advice);
  }
}

// A pipeline's exit code is its last command's: a processor that fails before the last "|" would
// count as sent, and its day would be lost.
void AddPipelineFinding(CheckReport& report, const JobValues& values) {
  ShortStr command;
  uint8_t origins[ShortStr::kCapacity];
  int32_t length = 0;
  if (!ExpandJobMacros(values, command, origins, length)) return;
  // The bar's position counts from 1, as in the warning's text, and 0 means that there is none.
  int bar = FirstPipeBar(InterpreterQuoting(), command, origins);
  if (bar == 0) return;
  report.AddWarning(
      ShortStr("the command is a pipeline (\"|\" at byte ") + IntToText(bar) +
      "): " + InterpreterName() +
      " gives the exit code of its last command alone, so a processor that fails before "
      "it would count as a success and its flag file would be dated");
}

// The row shows the path where the search found a file and the bare word where it did not. A
// missing or non-executable processor is a warning, not an error; a built-in command and a word
// that is not checked get a row alone.
void AddProcessorRow(CheckReport& report, const ShortStr& command) {
  ShortStr word;
  ShortStr path;
  switch (FindCommandProgram(command, word, path)) {
    case ProgramSearch::kFound:
      report.AddRow("processor", path);
      break;
    case ProgramSearch::kBuiltIn:
      report.AddRow("processor", word, "the interpreter's own command");
      break;
    case ProgramSearch::kNotFound:
      report.AddRow("processor", word, "not found");
      report.AddWarning(ShortStr("processor not found: ") + word);
      break;
    case ProgramSearch::kNotExecutable:
      report.AddRow("processor", path, "not executable");
      report.AddWarning(ShortStr("processor not executable: ") + path);
      break;
    case ProgramSearch::kNotChecked:
      report.AddRow("processor", word, "not checked: the interpreter makes it when it runs");
      break;
  }
}

// cmd.exe's /c would run another command than the one shown.
void AddOuterQuotesFinding(CheckReport& report, const ShortStr& command) {
  // Both must hold: an interpreter that strips the quotes, and a command of the form that loses
  // them.
  if (!InterpreterStripsOuterQuotes() || !SlashCStripsOuterQuotes(command)) return;
  report.AddWarning(
      "cmd.exe /c takes away the first and the last quote of a command that begins with a quote "
      "and holds more than two, and runs what is left: begin it with call, as in call \"...\"");
}

// The interpreter as the run names it: the file, or why there is none to start.
ShortStr InterpreterNote() {
  ShortStr path;
  switch (FindInterpreter(path)) {
    case InterpreterSearch::kFound:
      return path;
    case InterpreterSearch::kNotSet:
      return "COMSPEC is not set";
    case InterpreterSearch::kNotFound:
      return ShortStr("COMSPEC names no file: ") + path;
    case InterpreterSearch::kNotAProgram:
      return ShortStr("COMSPEC names no program: ") + path;
    case InterpreterSearch::kNotChecked:
      // No note for an interpreter that was not looked for; InterpreterTrouble counts this case as
      // no trouble too.
      break;
  }
  return ShortStr();
}

}  // namespace

// Empty means that nothing is known to keep the interpreter from starting. CheckConfig asks this
// for a command that goes through the interpreter and takes a text as the reason why the processor
// would fail.
ShortStr InterpreterTrouble() {
  ShortStr path;
  InterpreterSearch search = FindInterpreter(path);
  if (search == InterpreterSearch::kFound || search == InterpreterSearch::kNotChecked) {
    return ShortStr();
  }
  return InterpreterNote() + ", so no interpreter can be started";
}

void AddCommandRows(CheckReport& report, const JobValues& values, const JobPlan& plan) {
  // There is no whole command to look into, so the row stands alone. The length and the limit are
  // told by StopReason.
  if (!plan.command_fits) {
    report.AddRow("command", "(too long after macro expansion)");
    return;
  }
  report.AddRow("command", plan.command);
  AddProcessorRow(report, plan.command);
  // A directly started processor needs no interpreter, so the note about COMSPEC is left out for
  // it.
  bool direct = HowProcessorStarts(plan.command) == ProcessorStart::kDirect;
  report.AddRow("starts",
                direct ? ShortStr("directly, without the interpreter")
                       : ShortStr("through ") + InterpreterName(),
                direct ? ShortStr() : InterpreterNote());
  AddOuterQuotesFinding(report, plan.command);
  AddQuotingFindings(report, values);
  AddPipelineFinding(report, values);
}

}  // namespace hatchlet
