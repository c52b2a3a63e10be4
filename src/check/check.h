// hatchlet-check: what a run would do with its configs, shown without doing it. It reads the
// configs with the run's own reader and judges them with the run's own rules, assuming that each
// job it would send succeeds; it runs no processor, takes no lock, and writes, creates or
// deletes no file.
#pragma once

#include <cstdint>

#include "driver/driver.h"
#include "text/text.h"

namespace hatchlet {

// --- Calendar dates ---------------------------------------------------------------------------

struct CalendarDate {
  int32_t year = 0;
  int32_t month = 0;  // 1..12
  int32_t day = 0;    // 1..31
};
bool operator==(const CalendarDate& a, const CalendarDate& b);

bool IsLeapYear(int32_t year);
int32_t DaysInMonth(int32_t year, int32_t month);
// 0 = Sunday .. 6 = Saturday.
int32_t DayOfWeek(const CalendarDate& date);
CalendarDate AddDays(const CalendarDate& date, int32_t days);
// "YYYY-MM-DD" of a real date in the years that file dates can hold (1980..2107).
bool ReadIsoDate(const ShortStr& text, CalendarDate& date);
ShortStr IsoDateText(const CalendarDate& date);
// "2026-12-24 (Thu)".
ShortStr DayText(const CalendarDate& date);

// --- Schedules over dates ---------------------------------------------------------------------

bool DueOn(const Schedule& schedule, const CalendarDate& date);
// The first date after `after` on which the schedule is due; false when it never is.
bool NextDueDate(const Schedule& schedule, const CalendarDate& after, CalendarDate& next);

// --- The command line -------------------------------------------------------------------------

struct CheckOptions {
  CheckOptions() = default;
  ~CheckOptions();
  CheckOptions(const CheckOptions&) = delete;
  CheckOptions& operator=(const CheckOptions&) = delete;

  bool date_given = false;
  CalendarDate date;
  int32_t calendar_weeks = 0;  // 0: no calendar
  int config_count = 0;
  int* config_args = nullptr;  // the configs' argument indices, in order
};
enum OptionsResult : uint8_t { kOptionsOk, kOptionsHelp, kOptionsVersion, kOptionsWrong };
OptionsResult ReadCheckOptions(CheckOptions& options, ShortStr& complaint);

// --- The report -------------------------------------------------------------------------------

// One config's block: its name, rows of a label, a value and a note in aligned columns, then
// its findings. PrintBlock writes it out and starts the next.
void BeginBlock(const ShortStr& title);
void AddRow(const ShortStr& label, const ShortStr& value, const ShortStr& note = ShortStr());
void AddWarning(const ShortStr& text);
void AddError(const ShortStr& text);
void PrintBlock();
// Over the whole check.
int32_t ErrorCount();
int32_t WarningCount();
void EndLine();
// Control bytes as ^J and the like, so that a value cannot move the terminal's cursor.
ShortStr Printable(const ShortStr& text);

// --- The configs and the day ------------------------------------------------------------------

// The configs named on the command line, 1-based.
int ConfigCount();
ShortStr ConfigArgument(int position);
bool ConfigArgumentFits(int position);
// The day the check judges and the moment each job is judged at, as the run's JobMoment.
extern CalendarDate CheckedDate;
extern ClockMoment CheckedMoment;

// --- One config, step by step as a run takes it -----------------------------------------------

void CheckConfig(int position);
// A run stops here: the block so far, the stop, the configs it would not handle, the summary;
// ends the check. `reason` says why, where the fatal text does not.
[[noreturn]] void StopRun(const ShortStr& fatal_text, const ShortStr& reason);
void PrintSummary();
[[noreturn]] void EndCheck();

// Reads the config with the run's reader, recording its warnings and where each value comes
// from; a fatal stop while reading ends the check through StopRun.
ParseResult ReadConfig(const ShortStr& name);

// Where each job value came from: a line of this config, or an earlier config.
void BeginConfigValues(int position);
void NoteValueSet(JobValue value, const ShortStr& where, const ShortStr& text);
// The run changed it in the record: the runstring expanded, the flagname completed.
void NoteChangedByRun(JobValue value);
// Rows for the five values and "when"; with `warn_carried`, a warning for each value carried
// over.
void AddValueRows(bool warn_carried);
bool ValueRowsAdded();
// The current config's "when" line; empty when it has none.
ShortStr WhenText();
ShortStr WhenWhere();

// The "due" row and the schedule's findings; the job is remembered for the calendar.
void AddScheduleRows(int position);

// The flag file of a job, as the run would complete, date and judge it.
struct FlagView {
  bool fits = false;  // false: "flagname is too long"
  ShortStr name;      // completed with the program's directory when it has none
  ShortStr full_path;
  PackedFileTime date = kMissingFile;
  int made_by = 0;  // the config that this run would have sent it with, or 0
};
FlagView LookAtFlag(const ShortStr& flagname);
void AddFlagRows(const FlagView& flag, int position);
// The run would have made the flag file with this config.
void NoteFlagMade(const FlagView& flag, int position);
// Why the flag file could not be made; empty when it could.
ShortStr FlagFileProblem(const ShortStr& flagname);

// The command the job would run: its row, the processor and the macros' quoting. False when it
// is too long after macro expansion; `reason` then says by how much.
bool AddCommandRows(ShortStr& command, ShortStr& reason);

// The calendar of the jobs' due days, drawn after the last config.
void NoteCalendarJob(int position, const Schedule* schedule);
void DrawCalendar(int32_t weeks);

// --- The check --------------------------------------------------------------------------------

// Exit codes: no findings, warnings only, errors (and the check's own usage errors).
inline constexpr int32_t kCheckClean = 0;
inline constexpr int32_t kCheckWarnings = 1;
inline constexpr int32_t kCheckErrors = 2;

// The whole check; ends the process.
[[noreturn]] void RunCheck(int argc, char** argv);

}  // namespace hatchlet
