// One config's block of the report: rows of a label, a value and a note, aligned in columns,
// then the findings; and the counts of findings over the whole check.
#include "check/check.h"
#include "diag/diag.h"

namespace hatchlet {
namespace {

constexpr int kLabelWidth = 13;
// A longer value doesn't widen the column for the other rows; its own note simply follows it after
// two blanks.
constexpr int kWidestValueColumn = 40;

}  // namespace

void ConsoleReportOutput::Write(const ShortStr& text) { ConsoleWrite(text); }
void ConsoleReportOutput::EndLine() { ConsoleWrite("\r\n"); }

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

ShortStr Printable(const ShortStr& text) {
  ShortStr shown;
  for (int i = 1; i <= text.Length(); ++i) {
    uint8_t c = text[i];
    if (c < 32 || c == 127) {
      shown.Append('^');
      // Flipping bit 6 gives the caret form: 10 becomes 74, 'J', and 127 becomes 63, '?'.
      shown.Append(static_cast<uint8_t>(c ^ 64));
    } else {
      shown.Append(c);
    }
  }
  return shown;
}

void CheckReport::WriteRow(const ShortStr& label, const ShortStr& value, const ShortStr& note,
                           int width) {
  ShortStr spaces;
  output_.Write("  ");
  output_.Write(label);
  for (int n = kLabelWidth - label.Length(); n > 0; --n) spaces.Append(' ');
  output_.Write(spaces);
  output_.Write(value);
  if (!note.Empty()) {
    spaces = ShortStr();
    // No blanks are added when the value is as wide as the column or wider, since n then starts at
    // 0 or below.
    for (int n = width - value.Length(); n > 0; --n) spaces.Append(' ');
    output_.Write(spaces);
    output_.Write("  ");
    output_.Write(note);
  }
  output_.EndLine();
}

void CheckReport::AddFinding(bool error, const ShortStr& text) {
  if (error) {
    ++errors_;
  } else {
    ++warnings_;
  }
  // The totals are already raised here, so a finding whose text isn't kept still counts as an
  // error or warning of the whole check.
  if (finding_count_ == kMaxShownFindings) {
    ++unshown_findings_;
    return;
  }
  findings_[finding_count_++] = {error, Printable(text)};
}

void CheckReport::BeginBlock(const ShortStr& title) {
  title_ = Printable(title);
  DropBlock();
}

void CheckReport::AddRow(const ShortStr& label, const ShortStr& value, const ShortStr& note) {
  // Made printable before it is stored, so that PrintBlock measures widths as shown: a line feed
  // takes two columns, "^J". Rows past kMaxRows are ignored and not counted.
  if (row_count_ < kMaxRows) rows_[row_count_++] = {label, Printable(value), Printable(note)};
}

void CheckReport::AddWarning(const ShortStr& text) { AddFinding(false, text); }
void CheckReport::AddError(const ShortStr& text) { AddFinding(true, text); }

void CheckReport::PrintBlock() {
  int width = 0;
  for (int i = 0; i < row_count_; ++i) {
    int n = rows_[i].value.Length();
    // Only rows with a note need the column. Noted values of 5, 12 and 60 characters give a width
    // of 12.
    if (!rows_[i].note.Empty() && n <= kWidestValueColumn && n > width) width = n;
  }
  output_.Write(title_);
  output_.EndLine();
  for (int i = 0; i < row_count_; ++i) {
    WriteRow(rows_[i].label, rows_[i].value, rows_[i].note, width);
  }
  for (int i = 0; i < finding_count_; ++i) {
    WriteRow(findings_[i].error ? "error" : "warning", findings_[i].text, ShortStr(), 0);
  }
  if (unshown_findings_ > 0) {
    WriteRow("", ShortStr("and ") + IntToText(unshown_findings_) + " more findings", ShortStr(), 0);
  }
  output_.EndLine();
  DropBlock();
}

// Clears the block's own state but leaves errors_ and warnings_, which run on over all blocks,
// printed or not.
void CheckReport::DropBlock() {
  row_count_ = 0;
  finding_count_ = 0;
  unshown_findings_ = 0;
}

}  // namespace hatchlet
