// The run driver: the job's values and the reading of a job config, the plan of one job, and
// the run that carries the plans out. hatchlet-check shows the same plans, made by the same
// code, without carrying them out.
#pragma once

#include "config/config.h"
#include "platform/platform.h"
#include "text/text.h"

namespace hatchlet {

// --- The job's values -----------------------------------------------------------------------

// The five text values of a job. A config starts from the values the one before it left: a
// keyword that a later config leaves out keeps the earlier value, the runstring in its expanded
// form and the flagname completed once that job was sent.
struct JobValues {
  ShortStr fileecho;
  ShortStr filename;
  ShortStr description;
  ShortStr runstring;
  ShortStr flagname;
};

// The values a config keyword sets, in the order of the fields; "when" has no field.
enum JobValue : uint8_t {
  kValueFileecho,
  kValueFilename,
  kValueDescription,
  kValueRunstring,
  kValueFlagname,
  kValueWhen,
  kJobValueCount,
};
// The value a config keyword sets, in any letter case; kJobValueCount for none.
JobValue JobValueOfKeyword(const ShortStr& keyword);
// Its keyword in lower case ("fileecho"), as messages name it.
const char* JobValueName(JobValue value);
// Its field; null for kValueWhen.
ShortStr JobValues::*JobValueField(JobValue value);
// The first of the five values that the job lacks ("fileecho"), or null.
const char* FirstMissingValue(const JobValues& job);

// --- Macros and the processor's environment -------------------------------------------------

// One row per job value that a runstring can name: its macro (null for none), the value, and
// the variable of the processor's environment that holds it (in the builds that hand the
// processor its job's values). Macros are replaced in the rows' order.
struct MacroRow {
  const char* macro;
  ShortStr (*value)(const JobValues& job);
  const char* variable;
};
extern const MacroRow kMacroRows[];
extern const int kMacroRowCount;

// The runstring with its macros expanded in full, and with `origins` (room for 255 marks, may
// be null) marking each byte with the 1-based row of the macro that put it there, or 0. False,
// leaving `command` alone, when the result is longer than the build's interpreter takes whole;
// `length` is then the length in full, or -1 past 64 KiB.
bool ExpandJobMacros(const JobValues& job, ShortStr& command, uint8_t* origins, int32_t& length);
// The processor's environment values of the job.
ProcessorValues ProcessorValuesOf(const JobValues& job);

// --- The schedule ---------------------------------------------------------------------------

// A "when" value: its first word, and the day words that follow it.
enum ScheduleKind : uint8_t {
  kScheduleEmpty,  // no value at all
  kScheduleWrong,  // a first word that names no schedule
  kScheduleDaily,
  kScheduleWeekly,
  kScheduleMonthly,
};
struct Schedule {
  ScheduleKind kind = kScheduleEmpty;
  ShortStr days;  // lower-cased, separated by blanks
};
Schedule ReadSchedule(const ShortStr& value);
// The day that a word of a weekly or monthly list names: a weekday 0 (Sunday)..6 or 255 for
// none, or a day of the month read as the build reads numbers.
int32_t ScheduleDay(const Schedule& schedule, const ShortStr& word);
// Whether the schedule names the day with this day of the month and weekday.
bool ScheduleNames(const Schedule& schedule, int32_t day_of_month, int32_t weekday);
bool DueOn(const Schedule& schedule, const DateParts& date);
// The first date after `after` on which the schedule is due; false when it never is.
bool NextDueDate(const Schedule& schedule, const DateParts& after, DateParts& next);

// --- Reading one job config -----------------------------------------------------------------

// Where a value of the job came from.
struct ValueOrigin {
  bool set = false;             // a line of this config set it; else it was carried over
  ShortStr where;               // FILE(LINE) of that line, when the notes want origins
  bool cut_by_comment = false;  // that line's comment more likely cut the value than followed it
};

// What the reader found in one config: the values as it left them, the schedule, and where it
// stopped, if it did.
struct JobReading {
  JobValues values;
  ValueOrigin origins[kJobValueCount];
  ShortStr when;  // the last when line's value, as written
  Schedule schedule;
  bool due = false;      // by the last when line, on the moment's day; false without one
  ShortStr stop;         // the fatal text that ended the reading; empty when it did not stop
  bool stopped = false;  // the reading, or the config's name, stops the run
  ParseResult result = ParseOk;
  bool name_cut = false;  // the stop is a config name longer than 255 bytes
  bool line_cut = false;  // the stop is a line longer than what is read of it
  bool nested_too_deep = false;  // the stop is an INCLUDE past the deepest level read
  ShortStr line_feed_at;  // FILE(LINE) of a line holding an LF byte in a build that ends lines at
                          // CR only
};

// Where the reader's warnings go: the run prints them as they come; the check records them,
// and asks where each value came from, which a run has no use for.
class ReadingNotes {
 public:
  virtual ~ReadingNotes() = default;
  // The located text, without "Warning: ".
  virtual void Warn(const ShortStr& text) = 0;
  virtual bool WantsOrigins() const { return false; }
};

// Reads the config `name` (false `name_fits`: the argument was longer than 255 bytes) with the
// job's values starting from `carried`, judging its schedule on the moment's day.
JobReading ReadJob(const ShortStr& name, bool name_fits, const JobValues& carried,
                   const ClockMoment& moment, ReadingNotes& notes);

// --- The plan of one job --------------------------------------------------------------------

// The run's options (the host build's command line; the other builds have none).
struct RunOptions {
  bool keep_going = false;  // a config that stops the run fails alone
  bool catch_up = false;    // a day missed since the flag's date is made up today
};

// What the platform tells of a flag file, as far as the one who asks can know.
struct FlagLook {
  PackedFileTime date = kMissingFile;
  FlagPlace place = FlagPlace::kUsable;  // the first look's (FirstLookAtFlag)
  // Looking alone (the check): whether the file could be held, and who holds its lock. A run
  // finds both out by holding the file.
  bool judged = false;
  EmptyFileVerdict verdict = EmptyFileVerdict::kCanBeMade;
  SystemError why;  // the system's error behind the verdict, where it gave one
  bool held_by_run = false;
  bool held_by_reader = false;  // a read lock, never a run's: the job is left for a later run
  bool in_use = false;          // open in another program that shares no writing: left, likewise
  bool no_locks = false;        // the file system gives no locks: the job goes on, with a warning
};
class FlagLooker {
 public:
  virtual ~FlagLooker() = default;
  // `name` is the completed flag name, `full_path` its full path.
  virtual FlagLook Look(const ShortStr& name, const ShortStr& full_path) = 0;
  // Whether the flag of a job that is not due is looked at too: the check shows it, a run
  // spends no file test on it.
  virtual bool LooksAtJobsNotDue() const { return false; }
};

enum class JobOutcome : uint8_t {
  kNotDue,
  kSentAlready,    // its flag file is dated the job's day, or the day after it
  kHeldElsewhere,  // another run holds its flag file
  kLeft,           // a reader's lock, or another program, holds it back: a warning, and this
                   // config fails
  kStop,           // the run stops here (with keep-going: this config fails)
  kSend,
};
// The steps of one config, in the order a run takes them; a stop names the one it comes at.
enum class JobStep : uint8_t {
  kReading,    // the config's name and lines
  kValues,     // the five values present
  kFlagName,   // the flag name completed
  kFlagPlace,  // the flag's directory and the entry under its name judged
  kFlagFile,   // the flag file opened or made for the lock
  kCommand,    // the macros expanded
};

struct JobPlan {
  JobOutcome outcome = JobOutcome::kNotDue;
  JobStep step = JobStep::kReading;
  bool due = false;        // due on the job's day, or caught up
  bool caught_up = false;  // not due, but `missed_day` was missed since the flag's date
  DateParts missed_day;
  // The run's exact text for the outcome: the fatal text of a stop (after "Fatal: "), the warning
  // of a job left (after "Warning: "), or the skip line of a job sent already or held elsewhere
  // (without its line ends).
  ShortStr text;
  bool flag_completed = false;  // the flag name and its full path are known
  ShortStr flag_name;
  ShortStr flag_full_path;
  FlagLook flag;
  bool flag_dated_ahead = false;    // dated two or more days after the job's day: does not count
  bool flag_made_for_lock = false;  // dated 1980-01-01 00:00: a run made it and did not finish
  bool no_lock_warning = false;     // the file system gives no locks: sent with a warning
  bool command_fits = false;        // the expanded runstring is known whole
  ShortStr command;                 // the expanded runstring, whole
  int32_t command_length = 0;       // in full, also when too long (-1 past 64 KiB)
  ProcessorValues processor;
  // The values the next config starts from when the job is carried out as planned; when it stops
  // the run (keep-going), the next config starts from the values the failed one started from.
  JobValues after;
};

// Plans the read job at its moment. The looker is asked only when the job gets that far. Planned
// again under the job's lock, `first` is the plan made from the first look: a job it caught up
// stays caught up, whatever holding the flag tells of its date.
JobPlan PlanJob(const JobReading& reading, const ClockMoment& moment, const RunOptions& options,
                FlagLooker& looker, const JobPlan* first = nullptr);
// The warnings of a flag that a reader's lock holds back, of one that another program holds
// open, and of one on a file system without locks, after "Warning: " + the flag's full path.
inline constexpr char kLeftForReader[] =
    " is locked by a process that is not a run; the job is left for a later run";
inline constexpr char kLeftInUse[] =
    " is in use by another program; the job is left for a later run";
inline constexpr char kNoLocksHere[] =
    " cannot be locked on this file system; overlapping runs could send it twice";
// The console line of a job that is not due.
inline constexpr char kNotDueLine[] = "  nothing to send today";
// The fatal text of a processor that failed.
inline constexpr char kProcessorFailed[] = "fileecho processor returned non-zero exitcode";

// The job rules the plan is made by, as functions of their inputs alone.
// Puts a flag name without a directory into the program's directory, and gives its full path;
// false when either would be cut ("flagname is too long") or the program's directory is unknown.
bool CompleteFlagName(ShortStr& flagname, ShortStr& full_path);
// Whether completing the flag name needs the program's directory, which the system did not tell:
// no place is guessed for it ("Unable to create file " + flagname).
bool NeedsUnfoundProgramDir(const ShortStr& flagname);
// Whether a flag of that date marks the job sent on the day: dated the day or the day after.
bool CountsAsSent(PackedFileTime flag_date, const DateParts& day);
// Two or more days after the day: a date the run's clock cannot have made.
bool DatedAhead(PackedFileTime flag_date, const DateParts& day);
// The date a run gives a flag it made for its lock, which never counts as sent.
bool MadeForLock(PackedFileTime flag_date);
// The last day before `day` and after the flag's date on which the schedule was due; false for
// none, and for a flag that marks no send.
bool MissedDay(const Schedule& schedule, PackedFileTime flag_date, const DateParts& day,
               DateParts& missed);

// --- The run's command line -----------------------------------------------------------------

// At most this many configs; more are refused before any file is read.
inline constexpr int kMostConfigs = 255;
// One row per option, read by the run's and the check's command lines, by both programs' help
// texts and by the check's banner, so that an option is added in one place.
enum class OptionKind : uint8_t {
  kSets,          // sets the run option `sets`
  kHelp,          // the usage and these rows
  kVersion,       // the banner alone
  kEndOfOptions,  // "--": what follows are configs
  kOwn,           // one of the reading program's own, told apart by `own`
};
enum class OptionValue : uint8_t {
  kNone,
  kRequired,  // "--name=VALUE", or the next argument
  kOptional,  // "--name=VALUE", or nothing
};
struct OptionRow {
  const char* long_name;   // "--keep-going"
  const char* short_name;  // "-k"; null for none
  OptionKind kind;
  bool RunOptions::*sets;  // kSets: the run option it sets; null for the others
  int own;                 // kOwn: the reading program's code for it
  OptionValue value;
  const char* value_name;  // in the help text ("YYYY-MM-DD"); null without a value
  const char* help[2];     // its help text, one or two lines
  // Whether this build honours it (a build that cannot takes it for an unknown option and its
  // help does not list it); null: every build that takes options.
  bool (*honoured)();
};
struct OptionTable {
  const OptionRow* rows;
  int count;
};
extern const OptionTable kRunOptions;

// Whether an argument before the configs is an option at all: in the builds that take options, a
// name of two or more bytes that begins with "-".
bool IsOptionArgument(const ShortStr& argument);
// The row that the option argument names in the table, with the value attached to it after "="
// (`attached` tells whether there was one); null for none of its rows.
const OptionRow* FindOption(const OptionTable& table, const ShortStr& argument, ShortStr& value,
                            bool& attached);
// The rows' lines of a help text, "  -k, --keep-going  a config that ...", their texts aligned.
void ForEachHelpLine(const OptionTable* tables, int table_count, void (*line)(const ShortStr&));
// Whether the first config's name asks for the usage text: it holds a "?".
bool AsksForUsage(const ShortStr& first_config);

struct RunCommandLine {
  enum Action : uint8_t { kRun, kUsage, kHelp, kVersion } action = kRun;
  RunOptions options;
  int first_config = 1;  // argument index
  int config_count = 0;
};
RunCommandLine ReadRunCommandLine();
// "usage: " + the program's name + " config1 [config2 [config3 [...]]]".
ShortStr UsageText();
inline constexpr char kTooManyConfigs[] = "too many configs (at most 255)";
// The stop of a run whose clock reads a day that flag files cannot serve (FlagDatesServe).
inline constexpr char kClockOutOfRange[] = "the system clock is outside 1980-2107";

// --- The run --------------------------------------------------------------------------------

// What a run knows of a flag file before it holds it: its date alone.
class RunFlagLooker : public FlagLooker {
 public:
  FlagLook Look(const ShortStr& name, const ShortStr& full_path) override;
};

// Carries out the plan of a job; false when it failed: it stopped the run (with keep-going: it
// failed alone), or was left for a later run.
bool CarryOutPlan(const JobReading& reading, JobPlan& plan, const ClockMoment& moment,
                  const RunOptions& options);

// The whole run; ends the process.
[[noreturn]] void RunHatchlet(int argc, char** argv);

}  // namespace hatchlet
