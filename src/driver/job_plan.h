// The plan of one job: what a run does with a config it has read, made once from the reading,
// the job's moment, the run's options and a look at the flag file; the run carries it out and
// hatchlet-check shows it. With the job rules the plan is made by.
#pragma once

#include "driver/job_reading.h"
#include "platform/platform.h"
#include "text/text.h"

namespace hatchlet {

// The run's options (the host build's command line; the other builds have none).
struct RunOptions {
  bool keep_going = false;  // a config that stops the run fails alone
  bool catch_up = false;    // a day missed since the flag's date is made up today
  bool quiet = false;       // a config that only skips prints nothing (the run's printing alone)
  bool strict = false;      // a config with warnings, or without a when line, stops as a fault
  bool force = false;       // a due job is sent even though its flag is dated today
  bool mark_sent = false;   // a due job not sent today is marked sent without its processor
  int32_t timeout_minutes = 0;  // a processor running longer is stopped; 0: no limit
  ShortStr log;                 // the file a line per job's result is appended to; empty: none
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
  // The job's own file (sendif, newest), as the platform tells it; a test gives its own.
  virtual PackedFileTime FileDateOf(const ShortStr& name) { return FileDate(name); }
  virtual PackedFileTime ArrivalDateOf(const ShortStr& name) { return FileArrivalDate(name); }
  virtual void MatchesOf(const ShortStr& mask, GrowableArray<FileMatch>& matches) {
    FindFileMatches(mask, matches);
  }
};

enum class JobOutcome : uint8_t {
  kNotDue,
  kSentAlready,    // its flag file is dated the job's day, or the day after it
  kHeldElsewhere,  // another run holds its flag file
  kLeft,           // a reader's lock, or another program, holds it back: a warning, and this
                   // config fails
  kStop,           // the run stops here (with keep-going: this config fails)
  kSend,           // with `marks_sent`: its flag dated without the processor
  kNotThere,       // sendif exists or changed: its file is missing (or no file matches)
  kUnchanged,      // sendif changed: its file neither changed nor arrived since the last send
};
// The steps of one config, in the order a run takes them; a stop names the one it comes at.
enum class JobStep : uint8_t {
  kReading,    // the config's name and lines
  kValues,     // the five values present
  kFlagName,   // the flag name completed
  kFlagPlace,  // the flag's directory and the entry under its name judged
  kFile,       // the job's file found (newest: a file matches)
  kFlagFile,   // the flag file opened or made for the lock
  kCommand,    // the macros expanded
};

// What the plan found of the job's file: the file itself, or the newest match of its mask.
struct JobFile {
  bool looked = false;  // the tests were made (due and not sent today; the check: always)
  ShortStr name;        // the filename, or the newest usable match (the mask while none)
  bool present = false;
  PackedFileTime date = kMissingFile;     // its modification date
  PackedFileTime arrival = kMissingFile;  // when it came where it is (FileArrivalDate)
  bool changed = false;                   // modified or arrived after the last send, or never sent
  // newest: the usable matches, and those passed over as unsafe in a command (their names
  // as warned, the first kShownUnsafe of them)
  int32_t matches = 0;
  int32_t unsafe = 0;
  static constexpr int kShownUnsafe = 8;
  ShortStr unsafe_names[kShownUnsafe];
  bool unsearchable = false;  // the mask's directory could not be searched
};
// The warning of a match passed over, after "Warning: " + its name.
inline constexpr char kUnsafeMatch[] = " not used: unsafe in a command";

struct JobPlan {
  JobOutcome outcome = JobOutcome::kNotDue;
  JobStep step = JobStep::kReading;
  bool due = false;         // due on the job's day, or caught up
  bool caught_up = false;   // not due, but `missed_day` was missed since the flag's date
  bool forced = false;      // sent although its flag is dated the job's day
  bool marks_sent = false;  // a send that dates the flag without starting the processor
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
  SendIf sendif = SendIf::kAlways;
  JobFile file;  // the file the job sends (also shown in a send's lines and the log)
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
// The line of a job marked sent without its processor, after "  " + its file's name.
inline constexpr char kMarkedSent[] = " marked as sent";
// The stops of a strict run, after the config's full path.
inline constexpr char kStrictWarnings[] = " has warnings and --strict is set";
inline constexpr char kStrictNoWhen[] = " has no when line and --strict is set";
// The fatal text of a processor that failed.
inline constexpr char kProcessorFailed[] = "fileecho processor returned non-zero exitcode";
// The fatal text of a processor stopped at its --timeout, around its minutes.
inline constexpr char kProcessorTimedOut[] = "fileecho processor ran longer than ";
inline constexpr char kProcessorTimedOutEnd[] = " minutes and was stopped";

// The job rules the plan is made by, as functions of their inputs alone.
// Puts a flag name without a directory into the program's directory, and gives its full path;
// false when either would be cut ("flagname is too long") or the program's directory is unknown.
bool CompleteFlagName(ShortStr& flagname, ShortStr& full_path);
// Whether completing the flag name needs the program's directory, which the system did not tell:
// no place is guessed for it ("Unable to create file " + flagname).
bool NeedsUnfoundProgramDir(const ShortStr& flagname);
// Whether a flag of that date marks the job sent on the day: dated the day or the day after.
bool CountsAsSent(PackedFileTime flag_date, const DateParts& day);
// For a forced send: whether the flag was dated after the job's moment (another run sent it
// meanwhile, or after midnight), so that forcing would send it twice for one request.
bool SentAfterMoment(PackedFileTime flag_date, const DateParts& moment);
// Two or more days after the day: a date the run's clock cannot have made.
bool DatedAhead(PackedFileTime flag_date, const DateParts& day);
// The date a run gives a flag it made for its lock, which never counts as sent.
bool MadeForLock(PackedFileTime flag_date);
// The last day before `day` and after the flag's date on which the schedule was due; false for
// none, and for a flag that marks no send.
bool MissedDay(const Schedule& schedule, PackedFileTime flag_date, const DateParts& day,
               DateParts& missed);

}  // namespace hatchlet
