// hatchlet-check: what a run would do with its configs, shown without doing it. Each config is
// read and planned by the run's own code (src/driver); the check assumes that each job it would
// send succeeds, and shows the plans. It runs no processor, takes no lock, and writes, creates or
// deletes no file.
#pragma once

#include <cstdint>

#include "driver/command_line.h"
#include "driver/job_plan.h"
#include "text/containers.h"
#include "text/text.h"

namespace hatchlet {

// --- The command line -----------------------------------------------------------------------

struct CheckOptions {
  bool date_given = false;
  DateParts date;
  int32_t calendar_weeks = 0;  // 0: no calendar
  bool list = false;           // one line per job instead of its block
  RunOptions run;              // the run's options that the check predicts
  int first_config = 1;        // argument index
  int config_count = 0;
};
enum OptionsResult : uint8_t { kOptionsOk, kOptionsHelp, kOptionsVersion, kOptionsWrong };
OptionsResult ReadCheckOptions(CheckOptions& options, ShortStr& complaint);
extern const char kCheckUsage[];
// The usage and every option of the check's and of the run's, a line each.
void PrintCheckHelp();
// " with --keep-going" for each run option set, as the banner names them.
ShortStr RunOptionsShown(const RunOptions& run);

// --- The report -----------------------------------------------------------------------------

// Where a report's text goes: the console, or a test's buffer.
class ReportOutput {
 public:
  virtual ~ReportOutput() = default;
  virtual void Write(const ShortStr& text) = 0;
  virtual void EndLine() = 0;
};
class ConsoleReportOutput : public ReportOutput {
 public:
  void Write(const ShortStr& text) override;
  void EndLine() override;
};

// The check's report, which its run owns and hands down: one config's block at a time (its name,
// rows of a label, a value and a note in aligned columns, then its findings), and the counts of
// findings over the whole check.
class CheckReport {
 public:
  explicit CheckReport(ReportOutput& output) : output_(output) {}
  void BeginBlock(const ShortStr& title);
  void AddRow(const ShortStr& label, const ShortStr& value, const ShortStr& note = ShortStr());
  void AddWarning(const ShortStr& text);
  void AddError(const ShortStr& text);
  // Writes the block out and starts the next.
  void PrintBlock();
  // A block that is counted but not shown (--list shows a line per job instead).
  void DropBlock();
  // The block's findings so far, as shown: whether each is an error, its text; and how many
  // more there were than it keeps.
  int FindingCount() const { return finding_count_; }
  bool FindingIsError(int i) const { return findings_[i].error; }
  const ShortStr& FindingText(int i) const { return findings_[i].text; }
  int UnshownFindings() const { return unshown_findings_; }
  int32_t ErrorCount() const { return errors_; }
  int32_t WarningCount() const { return warnings_; }

 private:
  static constexpr int kMaxRows = 24;
  static constexpr int kMaxShownFindings = 40;  // a file that is no config at all makes hundreds
  struct Row {
    ShortStr label;
    ShortStr value;
    ShortStr note;
  };
  struct Finding {
    bool error;
    ShortStr text;
  };
  void AddFinding(bool error, const ShortStr& text);
  void WriteRow(const ShortStr& label, const ShortStr& value, const ShortStr& note, int width);

  ReportOutput& output_;
  ShortStr title_;
  Row rows_[kMaxRows];
  int row_count_ = 0;
  Finding findings_[kMaxShownFindings];
  int finding_count_ = 0;
  int unshown_findings_ = 0;
  int32_t errors_ = 0;
  int32_t warnings_ = 0;
};

// Lines of the check's own, to the console.
void Line(const ShortStr& text);
void EndLine();
// Control bytes as ^J and the like, so that a value cannot move the terminal's cursor.
ShortStr Printable(const ShortStr& text);
// "2026-12-24 (Thu)".
ShortStr DayText(const DateParts& date);
// "2026-12-24 12:00".
ShortStr DateTimeOf(PackedFileTime t);

// --- The flag files of the checked run ------------------------------------------------------

// The check's looker: the platform's look at a flag file, with the flags that this run would
// have dated by then (a shared flag counts as sent for the later configs); files are told apart
// by their identity. Each flag file gets a slot, the same for every config that names it.
class CheckFlagLooker : public FlagLooker {
 public:
  explicit CheckFlagLooker(const ClockMoment& moment) : moment_(moment) {}
  FlagLook Look(const ShortStr& name, const ShortStr& full_path) override;
  bool LooksAtJobsNotDue() const override { return true; }

  // The slot of the flag file last looked at; -1 when it had no identity.
  int LastSlot() const { return last_slot_; }
  // The config that first named the slot (1-based); 0 for none.
  int FirstConfigOf(int slot) const;
  // The date the slot's file has on disk (kMissingFile when missing), whatever the run made.
  PackedFileTime DiskDateOf(int slot) const;
  // The facts of the file last looked at.
  const FlagFacts& LastFacts() const { return last_facts_; }
  // The config `position` (1-based) that this run would have dated the slot's file by, or 0.
  int MadeBy(int slot) const;
  // The run sends the job of config `position` with the slot's file.
  void NoteMade(int slot, int position);
  // As asked on another day: nothing dated today counts, no lock is held.
  void LookAsOnAnotherDay(bool another_day) { another_day_ = another_day; }
  void SetPosition(int position) { position_ = position; }
  // Whether a file of this identity is a slot's.
  int SlotOf(const FileIdentity& identity) const;

 private:
  static constexpr int kMostSlots = 2 * kMostConfigs;
  struct Slot {
    FileIdentity identity;
    PackedFileTime disk_date = kMissingFile;
    int first_config = 0;
    int made_by = 0;
  };
  const ClockMoment& moment_;
  Slot slots_[kMostSlots];
  int slot_count_ = 0;
  int last_slot_ = -1;
  int position_ = 0;
  bool another_day_ = false;
  FlagFacts last_facts_;
};

// --- Send days ------------------------------------------------------------------------------

// What the days after the checked one need of a config: when it is due, whether it stops the
// run, and its flag file's slot.
struct JobDays {
  bool scheduled = false;
  Schedule schedule;
  bool stops_always = false;    // its reading or its values stop every run
  bool stops_when_due = false;  // its flag name, flag file or command stops a run that sends it
  int slot = -1;
  PackedFileTime flag_date = kMissingFile;       // on disk, for the days after the checked one
  JobOutcome checked_day = JobOutcome::kNotDue;  // its plan on the checked day
};
// The days from the checked one on, a run each day, each config taken in order as a run takes
// it: which configs send, and at which a run stops (with keep-going: fails), day by day.
class SendDays {
 public:
  SendDays(const DateParts& first_day, int32_t days, int config_count, bool keep_going);
  SendDays(const SendDays&) = delete;
  SendDays& operator=(const SendDays&) = delete;

  // Adds the next config, in order.
  void Add(const JobDays& job);
  bool Sends(int position, int32_t day) const;
  bool Stops(int position, int32_t day) const;
  // The first day after the checked one on which the config sends; false for none.
  bool NextSend(int position, DateParts& date) const;
  int32_t DayCount() const { return days_; }
  const DateParts& FirstDay() const { return first_day_; }

 private:
  using Bits = GrowableArray<uint8_t>;  // rows of a bit per day, row_bytes_ each
  bool Bit(const Bits& bits, int row, int32_t day) const;
  void SetBit(Bits& bits, int row, int32_t day);

  DateParts first_day_;
  int32_t days_;
  int configs_;
  bool keep_going_;
  int added_ = 0;
  int32_t row_bytes_;
  Bits sends_;      // a row per config
  Bits stops_;      // a row per config
  Bits stopped_;    // one row: the run stopped before the next config
  Bits slot_sent_;  // a row per slot: dated that day by a config before
  int slot_rows_;
};

// --- One config, planned as a run plans it --------------------------------------------------

// A finding of a config, kept for the list, which shows them under its table.
struct ListFinding {
  bool error = false;
  ShortStr text;
};
inline constexpr int kListFindings = 4;  // a config's first ones; the rest are counted

// A config's last result in the run's log ("held by another run" passed over), and the runs
// that failed it since it was last sent or marked sent.
struct LogResult {
  enum Kind : uint8_t { kNone, kSent, kFailed, kLeft } kind = kNone;
  ShortStr when;  // "2026-12-31 09:30"
  ShortStr text;  // "sent", "failed (exit code 3)", "left", "marked as sent"
  int32_t failures = 0;
};
// Takes one line of the log (its bytes without the line end) into the result of the config
// that the run names `config`; false for a line that is not that config's.
bool TakeLogLine(const uint8_t* line, int length, const ShortStr& config, LogResult& result);
// Reads the log for each config named in `configs`; false when it cannot be read.
bool ReadRunLog(const ShortStr& log, const ShortStr* configs, int count, LogResult* results);

// What the calendar and the list keep of each config.
struct CheckedJob {
  ShortStr name;
  bool filename_known = false;
  FileIdentity filename;
  ShortStr fileecho;
  ShortStr when;  // as written; empty for a config without one
  JobDays days;
  PackedFileTime last_sent = kMissingFile;
  ShortStr now;    // what a run would do on the checked day, in a few words
  LogResult last;  // from the run's log, with --log
  ListFinding findings[kListFindings];
  int finding_count = 0;
  int more_findings = 0;
};

// The values a config starts from, and which earlier config left each in the record.
struct CarriedValues {
  JobValues values;
  int from[kValueWhen] = {};      // 1-based config, 0 for none
  bool changed[kValueWhen] = {};  // that config's send expanded or completed it
};

// What checking each config reads and adds to: the checked moment and the options, the report,
// the values carried from config to config, the flag files as this run would leave them, the
// send days, and what the calendar and the list keep of each config.
struct CheckRun {
  const ClockMoment& moment;
  const CheckOptions& options;
  CheckReport& report;
  CarriedValues carried;
  CheckFlagLooker& looker;
  SendDays& days;
  CheckedJob* jobs;
};

// Reads and plans config `position` at the moment, adds its block (or drops it for --list), and
// keeps in `jobs[position - 1]` what the calendar and the list need; `carried` gets what the
// next config starts from.
void CheckConfig(CheckRun& run, int position);

// The rows of the command: the command whole, the processor and how it starts, and the macros'
// quoting.
void AddCommandRows(CheckReport& report, const JobValues& values, const JobPlan& plan);
// Why no command can run: the interpreter that a run starts is not there; empty when it is, or
// when the build cannot tell.
ShortStr InterpreterTrouble();
// The schedule's findings about its day words.
void AddScheduleFindings(CheckReport& report, const JobReading& reading);
// Why a run stops at the plan's step, where the fatal text alone does not say it.
ShortStr StopReason(const JobReading& reading, const JobPlan& plan);

// The calendar of the send days, and the jobs' keys explained below it.
void DrawCalendar(const SendDays& days, const CheckedJob* jobs, int count, int32_t weeks,
                  const DateParts& checked_day);
// A line per job, as a list of timers reads.
// With the run's log read, a column of each job's last result.
void PrintJobList(const SendDays& days, const CheckedJob* jobs, int count, bool log_read);

// --- The check ------------------------------------------------------------------------------

// Exit codes: no findings, warnings only, errors (and the check's own usage errors).
inline constexpr int32_t kCheckClean = 0;
inline constexpr int32_t kCheckWarnings = 1;
inline constexpr int32_t kCheckErrors = 2;

// The whole check; ends the process.
[[noreturn]] void RunCheck(int argc, char** argv);

}  // namespace hatchlet
