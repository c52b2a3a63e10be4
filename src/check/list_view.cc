// --list: a line per job, as a list of timers reads: the config, its echo, its schedule, when it
// was last sent (and with the run's log, its last result), the first day after the checked one
// on which a run would send it, and what a run would do on the checked day.
#include "check/check.h"
#include "diag/diag.h"

namespace hatchlet {
namespace {

constexpr int kColumns = 7;
constexpr int kLastResultColumn = 4;  // shown only with the run's log
constexpr int kWidest = 40;  // a longer cell stands on its own and the next column follows it

void Cells(const SendDays& days, const CheckedJob& job, int position, ShortStr (&cells)[kColumns]) {
  DateParts next;
  cells[0] = Printable(job.name);
  cells[1] = Printable(job.fileecho);
  cells[2] = job.when.Empty() ? ShortStr("(no when)") : Printable(job.when);
  cells[3] = job.last_sent == kMissingFile ? ShortStr("never") : DateTimeOf(job.last_sent);
  cells[4] =
      job.last.kind == LogResult::kNone ? ShortStr("none") : job.last.when + " " + job.last.text;
  bool sends = days.NextSend(position, next);
  cells[5] = sends ? DayText(next) : ShortStr("never");
  // That day's run decides by the file as it is then.
  if (sends && days.ByFile(position, DaysBetween(days.FirstDay(), next))) cells[5].Append('?');
  cells[6] = Printable(job.now);
}

// Under the table, each config's findings as its block would show them, so that a warning the
// table only counts can be read.
void PrintListFindings(const CheckedJob* jobs, int count) {
  bool any = false;
  for (int p = 1; p <= count; ++p) {
    const CheckedJob& job = jobs[p - 1];
    if (job.finding_count == 0) continue;
    if (!any) Line("findings:");
    any = true;
    Line(ShortStr("  ") + Printable(job.name));
    for (int i = 0; i < job.finding_count; ++i) {
      Line(ShortStr(job.findings[i].error ? "    error    " : "    warning  ") +
           job.findings[i].text);
    }
    if (job.more_findings > 0) {
      Line(ShortStr("    and ") + IntToText(job.more_findings) + " more findings");
    }
  }
  if (any) EndLine();
}

}  // namespace

void PrintJobList(const SendDays& days, const CheckedJob* jobs, int count, bool log_read) {
  static const char* const kHeads[kColumns] = {"CONFIG",      "ECHO",      "SCHEDULE", "LAST SENT",
                                               "LAST RESULT", "NEXT SEND", "NOW"};
  int width[kColumns];
  for (int c = 0; c < kColumns; ++c) width[c] = ShortStr(kHeads[c]).Length();
  for (int p = 1; p <= count; ++p) {
    ShortStr cells[kColumns];
    Cells(days, jobs[p - 1], p, cells);
    for (int c = 0; c < kColumns; ++c) {
      if (cells[c].Length() > width[c] && cells[c].Length() <= kWidest)
        width[c] = cells[c].Length();
    }
  }
  for (int p = 0; p <= count; ++p) {
    ShortStr cells[kColumns];
    if (p == 0) {
      for (int c = 0; c < kColumns; ++c) cells[c] = kHeads[c];
    } else {
      Cells(days, jobs[p - 1], p, cells);
    }
    for (int c = 0; c < kColumns; ++c) {
      if (c == kLastResultColumn && !log_read) continue;
      ConsoleWrite(cells[c]);
      if (c == kColumns - 1) break;
      int pad = width[c] + 2 - cells[c].Length();
      for (int n = 0; n < (pad < 2 ? 2 : pad); ++n) ConsoleWrite(" ");
    }
    EndLine();
  }
  EndLine();
  PrintListFindings(jobs, count);
}

}  // namespace hatchlet
