// One config's block of the report: rows of a label, a value and a note, aligned in columns,
// then the findings; and the counts of findings over the whole check.
#include "check/check.h"
#include "diag/diag.h"

namespace hatchlet {
namespace {

constexpr int kMaxRows = 24;
constexpr int kMaxShownFindings = 40;  // a file that is no config at all makes hundreds
constexpr int kLabelWidth = 13;
constexpr int kWidestValueColumn = 40;

struct Row {
  ShortStr label;
  ShortStr value;
  ShortStr note;
};

struct Finding {
  bool error;
  ShortStr text;
};

ShortStr block_title;
Row rows[kMaxRows];
int row_count = 0;
Finding findings[kMaxShownFindings];
int finding_count = 0;
int unshown_findings = 0;
int32_t error_count = 0;
int32_t warnings = 0;

// Zero or a negative n writes nothing, so a label or value wider than its column pushes the rest
// of the row right.
void Spaces(int n) {
  for (; n > 0; --n) ConsoleWrite(" ");
}

void WriteRow(const ShortStr& label, const ShortStr& value, const ShortStr& note, int width) {
  ConsoleWrite("  ");
  ConsoleWrite(label);
  Spaces(kLabelWidth - label.Length());
  ConsoleWrite(value);
  if (!note.Empty()) {
    Spaces(width - value.Length());
    ConsoleWrite("  ");
    ConsoleWrite(note);
  }
  EndLine();
}

// The totals rise before the limit is tested, so a finding that the block has no room to show
// still counts towards the summary and the exit code.
void AddFinding(bool error, const ShortStr& text) {
  if (error) {
    ++error_count;
  } else {
    ++warnings;
  }
  if (finding_count == kMaxShownFindings) {
    ++unshown_findings;
    return;
  }
  findings[finding_count++] = {error, Printable(text)};
}

}  // namespace

void EndLine() { ConsoleWrite("\r\n"); }

void Line(const ShortStr& text) {
  ConsoleWrite(text);
  EndLine();
}

ShortStr DayText(const DateParts& date) {
  return IsoDateText(date) + " (" + DayShortNames[DayOfWeek(date)] + ")";
}

ShortStr DateTimeOf(PackedFileTime t) {
  DateParts d = UnpackFileTime(t);
  return IsoDateText(d) + " " + TwoDigitText(d.hour) + ":" + TwoDigitText(d.minute);
}

// Flipping bit 64 turns a control byte into its caret letter: 10 becomes 74, "J", and 127 becomes
// 63, "?". Bytes from 128 up pass unchanged.
ShortStr Printable(const ShortStr& text) {
  ShortStr shown;
  for (int i = 1; i <= text.Length(); ++i) {
    uint8_t c = text[i];
    if (c < 32 || c == 127) {
      shown.Append('^');
      shown.Append(static_cast<uint8_t>(c ^ 64));
    } else {
      shown.Append(c);
    }
  }
  return shown;
}

// The totals over the whole check are left alone here; only what belongs to one block is reset.
void BeginBlock(const ShortStr& title) {
  block_title = Printable(title);
  row_count = 0;
  finding_count = 0;
  unshown_findings = 0;
}

// A row past kMaxRows is dropped without a sign, unlike a finding, which is at least counted.
void AddRow(const ShortStr& label, const ShortStr& value, const ShortStr& note) {
  if (row_count < kMaxRows) rows[row_count++] = {label, Printable(value), Printable(note)};
}

void AddWarning(const ShortStr& text) { AddFinding(false, text); }
void AddError(const ShortStr& text) { AddFinding(true, text); }

int32_t ErrorCount() { return error_count; }
int32_t WarningCount() { return warnings; }

void PrintBlock() {
  int width = 0;
  for (int i = 0; i < row_count; ++i) {
    int n = rows[i].value.Length();
    // Only a value with a note beside it can widen the column, and one over kWidestValueColumn is
    // passed over so that it does not push every note right. With noted values of 10, 25 and 60
    // characters the width is 25; the note of the longest follows it after two blanks.
    if (!rows[i].note.Empty() && n <= kWidestValueColumn && n > width) width = n;
  }
  ConsoleWrite(block_title);
  EndLine();
  for (int i = 0; i < row_count; ++i) WriteRow(rows[i].label, rows[i].value, rows[i].note, width);
  for (int i = 0; i < finding_count; ++i) {
    WriteRow(findings[i].error ? "error" : "warning", findings[i].text, ShortStr(), 0);
  }
  if (unshown_findings > 0) {
    WriteRow("", ShortStr("and ") + IntToText(unshown_findings) + " more findings", ShortStr(), 0);
  }
  EndLine();
  DropBlock();
}

// Error and warning totals stay, so a block dropped for the list still decides the exit code.
void DropBlock() {
  row_count = 0;
  finding_count = 0;
  unshown_findings = 0;
}

}  // namespace hatchlet
