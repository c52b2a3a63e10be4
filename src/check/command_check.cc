// The command a job would run: its macros expanded in full with the mark of the macro each byte
// came from, so that the bytes a value hands the interpreter unquoted can be told, and the
// processor that the command starts.
#include "check/check.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

// The processor's environment variables of the macros' values, in the macros' order (see
// ProcessorValues).
const char* const kMacroVariables[kJobMacroCount] = {"HATCHLET_FILENAME", "HATCHLET_FILENAMEONLY",
                                                     "HATCHLET_FILEECHO", "HATCHLET_DESCRIPTION"};

// Room for any text on the way that can end within 255 bytes, as the run's own expansion has.
constexpr int kRoom = 64 * 1024;
uint8_t text_a[kRoom];
uint8_t text_b[kRoom];
uint8_t marks_a[kRoom];
uint8_t marks_b[kRoom];

bool MatchesAt(const uint8_t* text, int length, int at, const ShortStr& upper_find) {
  if (at + upper_find.Length() > length) return false;
  for (int k = 1; k <= upper_find.Length(); ++k) {
    if (UpperChar(text[at + k - 1]) != upper_find[k]) return false;
  }
  return true;
}

// The macros replaced one after another over the whole text, as the run replaces them; each
// byte is marked with the row of the macro that put it there (1 to 4) or 0. Gives the length of
// the result; -1 when it outgrows the room.
int ExpandMarked(const JobRecord& job, const uint8_t*& text, const uint8_t*& marks) {
  MacroReplacement rows[kJobMacroCount];
  JobMacroRows(job, rows);
  uint8_t* from = text_a;
  uint8_t* from_marks = marks_a;
  uint8_t* to = text_b;
  uint8_t* to_marks = marks_b;
  int length = job.runstring.Length();
  for (int i = 0; i < length; ++i) {
    from[i] = job.runstring[i + 1];
    from_marks[i] = 0;
  }
  for (int r = 0; r < kJobMacroCount; ++r) {
    ShortStr find = UpperText(rows[r].find);
    const ShortStr& with = rows[r].replacement;
    int out = 0;
    for (int i = 0; i < length;) {
      if (MatchesAt(from, length, i, find)) {
        if (out + with.Length() > kRoom) return -1;
        for (int k = 1; k <= with.Length(); ++k) {
          to[out] = with[k];
          to_marks[out++] = static_cast<uint8_t>(r + 1);
        }
        i += find.Length();
      } else {
        if (out == kRoom) return -1;
        to[out] = from[i];
        to_marks[out++] = from_marks[i++];
      }
    }
    uint8_t* t = from;
    from = to;
    to = t;
    t = from_marks;
    from_marks = to_marks;
    to_marks = t;
    length = out;
  }
  text = from;
  marks = from_marks;
  return length;
}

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
  return "unquoted";
}

// The bytes of one macro's value that the interpreter would take for more than text, each
// named once, grouped by where they stand.
ShortStr UnsafeBytes(const ShortStr& command, const uint8_t* marks, uint8_t macro) {
  static const QuoteContext kContexts[] = {QuoteContext::kUnquoted, QuoteContext::kSingleQuotes,
                                           QuoteContext::kDoubleQuotes};
  uint8_t judged[ShortStr::kCapacity];
  for (int i = 0; i < command.Length(); ++i) judged[i] = marks[i];
  ShortStr found[3];  // the bytes, by context
  QuoteContext context = QuoteContext::kUnquoted;
  for (int at;
       (at = FirstUnsafeByte(InterpreterQuoting(), command, judged, macro, context)) != 0;) {
    for (int i = 0; i < at; ++i) judged[i] = 0;
    ShortStr& bytes = found[static_cast<int>(context)];
    if (FindText(CharText(command[at]), bytes) == 0) bytes.Append(command[at]);
  }
  ShortStr text;
  for (QuoteContext c : kContexts) {
    const ShortStr& bytes = found[static_cast<int>(c)];
    if (bytes.Empty()) continue;
    if (!text.Empty()) text = text + ", and ";
    for (int i = 1; i <= bytes.Length(); ++i) {
      if (i > 1) text = text + (i == bytes.Length() ? " and " : ", ");
      text = text + ByteName(bytes[i]);
    }
    text = text + " " + ContextName(c);
  }
  return text;
}

void CheckQuoting(const ShortStr& command, const uint8_t* marks) {
  MacroReplacement rows[kJobMacroCount];
  JobMacroRows(Job, rows);
  for (int r = 0; r < kJobMacroCount; ++r) {
    ShortStr bytes = UnsafeBytes(command, marks, static_cast<uint8_t>(r + 1));
    if (bytes.Empty()) continue;
    ShortStr advice = QuotedVariable(kMacroVariables[r]);
    advice = advice.Empty() ? ShortStr("keep them out of the value")
                            : ShortStr("write ") + advice + " instead";
    AddWarning(rows[r].find + " puts " + bytes + " into the command; " + advice);
  }
}

void CheckProcessor(const ShortStr& command) {
  ShortStr word;
  ShortStr path;
  switch (FindCommandProgram(command, word, path)) {
    case ProgramSearch::kFound:
      AddRow("processor", path);
      break;
    case ProgramSearch::kBuiltIn:
      AddRow("processor", word, "the interpreter's own command");
      break;
    case ProgramSearch::kNotFound:
      AddRow("processor", word, "not found");
      AddWarning(ShortStr("processor not found: ") + word);
      break;
    case ProgramSearch::kNotExecutable:
      AddRow("processor", path, "not executable");
      AddWarning(ShortStr("processor not executable: ") + path);
      break;
    case ProgramSearch::kNotChecked:
      AddRow("processor", word, "not checked: the interpreter makes it when it runs");
      break;
  }
}

}  // namespace

bool AddCommandRows(ShortStr& command, ShortStr& reason) {
  const uint8_t* text = nullptr;
  const uint8_t* marks = nullptr;
  int length = ExpandMarked(Job, text, marks);
  if (!ExpandJobMacros(Job, command)) {
    reason = ShortStr("the command is ") +
             (length < 0 ? ShortStr("over 64 KiB") : IntToText(length) + " bytes") +
             " after macro expansion; this build's interpreter takes " +
             IntToText(MaxCommandLength());
    AddRow("command", "(too long after macro expansion)");
    return false;
  }
  AddRow("command", command);
  // The marked expansion is the run's own by construction; should they ever differ, no byte of
  // the command is blamed on a macro.
  if (length == command.Length() && ShortStr(text, static_cast<size_t>(length)) == command) {
    CheckQuoting(command, marks);
  }
  CheckProcessor(command);
  return true;
}

}  // namespace hatchlet
