// hatchlet-check run for real: a table of config sets, each checked in a sandbox with flag files
// dated by their times and schedules judged on a fixed --date or on today, with the lines the
// report must hold, its exit code, and in every row the promise that nothing was run, created,
// changed or locked. Then the report's layout byte for byte, the calendar, and a run of hatchlet
// that a check under way does not hold up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string Cfg(const std::vector<std::string>& lines) { return Lines(lines); }

// A complete job whose processor would record its call.
std::vector<std::string> JobLines(const std::string& name, const std::string& when) {
  return {"fileecho NEWFILES",
          "filename {D}files/" + name + ".zip",
          "description Daily",
          "runstring {PROC} @FileName@ @FileEcho@",
          "flagname {D}" + name + ".flg",
          "when " + when};
}

// The name ties three things together: files/NAME.zip, NAME.flg and, by habit of the rows,
// NAME.cfg. The table test writes zips for a, b and c alone, so a job of another name also draws
// the warning that its filename does not exist.
std::string Job(const std::string& name, const std::string& when) {
  return Cfg(JobLines(name, when));
}

// The job's lines with one keyword's line replaced, or dropped when `line` is empty.
std::string JobWith(const std::string& name, const std::string& when, const std::string& keyword,
                    const std::string& line) {
  std::vector<std::string> lines;
  for (const std::string& l : JobLines(name, when)) {
    // The blank after the keyword makes this a match of the whole word at the start of the line;
    // rfind with position 0 looks nowhere else.
    if (l.rfind(keyword + " ", 0) != 0) {
      lines.push_back(l);
    } else if (!line.empty()) {
      lines.push_back(line);
    }
  }
  return Cfg(lines);
}

// Counts back in calendar days of local time, not in units of 24 hours. On 1 March with days = 1,
// tm_mday becomes 0, which mktime turns into the last day of February; larger counts cross months
// and years in the same way.
std::string IsoDaysAgo(int days) {
  time_t now = time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  t.tm_mday -= days;
  // Noon keeps a change to or from summer time from moving the result to a neighbouring day, and
  // -1 below lets mktime find out whether summer time holds on the target day rather than on
  // today.
  t.tm_hour = 12;
  t.tm_isdst = -1;
  time_t then = mktime(&t);
  localtime_r(&then, &t);
  // YYYY-MM-DD takes 10 bytes and the closing null one more, so 16 are enough for the years used
  // here.
  char text[16];
  strftime(text, sizeof text, "%Y-%m-%d", &t);
  return text;
}

// The report with CRs dropped, blanks run together and lines unindented, so that rows can be
// named without their alignment.
std::string Squeezed(const std::string& out) {
  // Turns "  due          2027-01-04" into "due 2027-01-04". Empty lines survive as bare line
  // feeds, so an expected text can pin a whole line by starting and ending with one, as "\nno
  // findings\n" does. A single blank at the end of a line is kept, and tabs are not touched.
  std::string s;
  bool line_start = true;
  for (char c : out) {
    // Skipped before line_start is updated, so a CR neither ends the indentation nor counts as
    // text.
    if (c == '\r') continue;
    // A blank is dropped at the start of a line or right after a blank already kept; the first
    // blank between two words gets through.
    if (c == ' ' && (line_start || (!s.empty() && s.back() == ' '))) continue;
    s += c;
    line_start = c == '\n';
  }
  return s;
}

// Every entry of the sandbox with its kind, size, mode and modification time: what a check must
// leave exactly as it found it.
std::string Snapshot(const Sandbox& box) {
  // The result is compared as one string before and after a check. File contents are not read: a
  // rewrite shows in the size or in the modification time, which is taken to the nanosecond.
  // Access times are left out, because reading a config may move them and reading is allowed.
  std::ostringstream s;
  std::error_code ec;
  // The error_code forms keep an unreadable directory from throwing; an error ends the walk
  // instead, and the entries seen so far make the snapshot.
  for (auto it = fs::recursive_directory_iterator(box.HostPath(""), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    struct stat st {};
    // lstat describes a symbolic link itself. With stat, the link that one row puts in the flag's
    // place would be recorded as its target, and replacing the link by a file could go unseen.
    if (lstat(it->path().c_str(), &st) != 0) continue;
    s << it->path().string() << " " << st.st_mode << " " << st.st_size << " " << st.st_mtim.tv_sec
      << "." << st.st_mtim.tv_nsec << "\n";
  }
  return s.str();
}

// One row of the table. The rows name the fields they need and leave the rest at their defaults;
// designated initializers must follow the order of declaration, so a new field has to go where the
// rows can name it in order. Texts may hold placeholders in the file bytes, args, shows and hides,
// but not in paths, which are used as written.
struct CheckCase {
  // Becomes part of the test's name, so it must be unique and hold nothing but letters, digits and
  // underscores, or GoogleTest refuses the table.
  std::string name;
  // Written in this order, so a path named twice would end with the later bytes. Paths ending in
  // .flg are also given mode 0660 unless flag_readable is set.
  std::vector<std::pair<std::string, std::string>> files;  // relative path, bytes
  std::vector<std::string> dirs;
  // Days count back from the real today, whatever --date says; a negative number dates the file
  // ahead, so -1 is tomorrow. The time of day is noon, which the rows expecting "{TODAY} 12:00"
  // rely on.
  std::vector<std::pair<std::string, int>> aged;  // relative path, days ago
  // Runs after the files are written and aged, and before the snapshot. It can therefore replace a
  // date or take away a directory's write permission without getting in the way of the other
  // steps.
  std::function<void(Sandbox&)> setup;            // what files alone cannot make
  std::vector<std::string> args;
  // In these rows 0 stands for a report without findings, or for the help; 1 for warnings without
  // an error; 2 for at least one error, or for a command line that is refused.
  int exit_code = 0;
  // Each text must occur somewhere in the report; the order among them is not checked. Two rows of
  // the report that must follow each other are written as one text with a line feed between them.
  std::vector<std::string> shows;  // in the squeezed report
  std::vector<std::string> hides;
  // Root passes permission checks on directories, so a directory of mode 0555 would still take new
  // files and the row would not see the refusal it expects.
  bool unprivileged = false;   // run as nobody when the tests run as root
  bool flag_readable = false;  // flag files keep the mode 0644 that the test's writes give them
};

// GoogleTest finds this by argument-dependent lookup, which needs it in the namespace of
// CheckCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// The rows are built before a test body runs, when there is no sandbox yet. Hence the
// placeholders: {D}, {DU}, {P} and {PROC} are filled in by the sandbox, {TODAY} and {YESTERDAY} by
// the fixture's Expand.
std::vector<CheckCase> Cases() {
  std::vector<CheckCase> c;
  // A Monday, fixed so that expected dates can be written out. On it a daily job is due and one
  // set to "weekly Fri" is not; its next days are Tuesday the 5th and Friday the 8th, which many
  // rows name.
  const std::string due_monday = "--date=2027-01-04";
  // --- What a run would do, and the exit codes --------------------------------------------------
  c.push_back(
      {.name = "clean_job_is_sent_and_has_no_findings",
       .files = {{"a.cfg", Job("a", "daily")}},
       .args = {due_monday, "a.cfg"},
       .exit_code = 0,
       .shows = {"fileecho NEWFILES {DU}A.CFG(1)\n", "when daily {DU}A.CFG(6)\n",
                 "due 2027-01-04 (Mon): yes\nnext due 2027-01-05 (Tue)\n",
                 "flag file {D}a.flg never sent\n", "command {PROC} {D}files/a.zip NEWFILES\n",
                 "starts directly, without the interpreter\n",
                 "a run would send: {PROC} {D}files/a.zip NEWFILES\n", "\nno findings\n"}});
  c.push_back({.name = "unknown_keyword_is_a_warning",
               .files = {{"a.cfg", Job("a", "daily") + Cfg({"colour blue"})}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 1,
               .shows = {"warning {DU}A.CFG(7): unknown keyword - COLOUR\n",
                         "a run would send:", "no errors, 1 warning\n"}});
  // 5 January 2027 is a Tuesday, between the job's Monday and Thursday, so the next due day is the
  // 7th. A job that is merely not due is no finding, hence exit code 0. The date is given here as
  // a separate argument, where due_monday joins it with "=".
  c.push_back({.name = "job_not_due_is_skipped",
               .files = {{"a.cfg", Job("a", "weekly Mon Thu")}},
               .args = {"--date", "2027-01-05", "a.cfg"},
               .exit_code = 0,
               .shows = {"due 2027-01-05 (Tue): no\nnext due 2027-01-07 (Thu)\n",
                         "a run would skip: not due (\"nothing to send today\")\n"}});
  // A config without when is the one incomplete config that does not stop a run: it is read, never
  // comes due, and is worth a warning. Rows further down show that a missing fileecho or
  // description stops the run, and that --strict makes this case fail too.
  c.push_back(
      {.name = "config_without_when_is_never_due",
       .files = {{"a.cfg", JobWith("a", "daily", "when", "")}},
       .args = {due_monday, "a.cfg"},
       .exit_code = 1,
       .shows = {"when (none) a config without when is never due\n",
                 "due 2027-01-04 (Mon): no\nnext due never\n",
                 "warning no when line: the job is never due\n", "a run would skip: not due"}});
  // --- Schedules over the calendar ------------------------------------------------------------
  c.push_back(
      {.name = "monthly_29_in_a_leap_year",
       .files = {{"a.cfg", Job("a", "monthly 29")}},
       .args = {"--date", "2028-02-28", "a.cfg"},
       .exit_code = 1,
       .shows = {"due 2028-02-28 (Mon): no\nnext due 2028-02-29 (Tue)\n",
                 "warning {DU}A.CFG(6): monthly: the 29th misses February but in leap years\n"}});
  // The day itself counts as due, and the search for the next one starts the day after, which
  // gives 29 March. The warning about February comes from the schedule and not from the date, so
  // the exit code is 1 even on the leap day.
  c.push_back(
      {.name = "monthly_29_on_the_leap_day",
       .files = {{"a.cfg", Job("a", "monthly 29")}},
       .args = {"--date", "2028-02-29", "a.cfg"},
       .exit_code = 1,
       .shows = {"due 2028-02-29 (Tue): yes\nnext due 2028-03-29 (Wed)\n", "a run would send:"}});
  // The last day of a short February does not stand in for the 29th: on 28 February 2027 the job
  // is not due, and it waits until 29 March.
  c.push_back({.name = "monthly_29_in_a_common_year",
               .files = {{"a.cfg", Job("a", "monthly 29")}},
               .args = {"--date", "2027-02-28", "a.cfg"},
               .exit_code = 1,
               .shows = {"due 2027-02-28 (Sun): no\nnext due 2027-03-29 (Mon)\n"}});
  // From 15 April the search passes over the end of April, which has 30 days, and finds 31 May.
  c.push_back({.name = "monthly_31_skips_the_months_of_30_days",
               .files = {{"a.cfg", Job("a", "monthly 31")}},
               .args = {"--date", "2027-04-15", "a.cfg"},
               .exit_code = 1,
               .shows = {"due 2027-04-15 (Thu): no\nnext due 2027-05-31 (Mon)\n",
                         "monthly: the 31st misses February and the months of 30 days\n"}});
  // Days are parted by blanks and not by commas, so "mon,fri" is read as one word that names no
  // day. The 7 is refused as well, and each bad word gets its own warning. With no valid day left
  // the job never comes due, but the run goes on.
  c.push_back({.name = "weekly_without_a_valid_day_is_never_due",
               .files = {{"a.cfg", Job("a", "weekly mon,fri 7")}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 1,
               .shows = {"due 2027-01-04 (Mon): no\nnext due never\n",
                         "warning {DU}A.CFG(6): weekly: \"mon,fri\" names no day\n",
                         "warning {DU}A.CFG(6): weekly: \"7\" names no day\n"}});
  // The word weekly alone is a schedule a run accepts, so this is a warning and exit code 1. An
  // unknown word in its place stops the run, as the row for "sometimes" shows.
  c.push_back({.name = "weekly_without_days_is_never_due",
               .files = {{"a.cfg", Job("a", "weekly")}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 1,
               .shows = {"next due never\n", "weekly without days: the job is never due\n"}});
  // An impossible day of the month is passed over with a warning rather than refused, which leaves
  // this schedule without a day.
  c.push_back({.name = "monthly_0_is_never_due",
               .files = {{"a.cfg", Job("a", "monthly 0")}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 1,
               .shows = {"due 2027-01-04 (Mon): no\nnext due never\n",
                         "monthly: \"0\" is no day of a month: never due on it\n"}});
  // --- Values carried over, and flag files shared -----------------------------------------------
  c.push_back(
      {.name = "carried_over_flag_name_is_completed_and_already_sent",
       .files = {{"a.cfg", JobWith("a", "daily", "flagname", "flagname a.flg")},
                 {"b.cfg", JobWith("b", "daily", "flagname", "")}},
       .args = {due_monday, "a.cfg", "b.cfg"},
       .exit_code = 1,
       .shows = {"flagname a.flg {DU}A.CFG(5)\n",
                 "warning flagname names no directory: the flag file goes to the program's "
                 "directory, {P}\n",
                 "flag file {P}a.flg never sent\n",
                 "flagname {P}a.flg carried over from a.cfg, completed\n",
                 "flag file {P}a.flg sent by a.cfg earlier in this run\n",
                 "a run would skip: \"b.zip had been already sent today\"\n",
                 "warning flagname carried over from a.cfg, completed: this config sets none",
                 "warning flag file shared with a.cfg"}});
  // Sending a.cfg expands the macros in its runstring, and b.cfg, which sets none, takes over the
  // expanded text. So the run for b starts the command with a.zip in it, not b.zip. The check must
  // follow the run in this and not expand anew.
  c.push_back(
      {.name = "runstring_carries_over_expanded",
       .files = {{"a.cfg", Job("a", "daily")}, {"b.cfg", JobWith("b", "daily", "runstring", "")}},
       .args = {due_monday, "a.cfg", "b.cfg"},
       .exit_code = 1,
       .shows = {"runstring {PROC} {D}files/a.zip NEWFILES carried over from a.cfg, "
                 "expanded\n",
                 "a run would send: {PROC} {D}files/a.zip NEWFILES\n"}});
  // The counterpart of the row above: a.cfg is not due on the Monday, its runstring is never
  // expanded, and b.cfg takes over the macros themselves. They are then filled with b's own
  // values, and the command names b.zip.
  c.push_back({.name = "value_of_a_job_not_sent_carries_over_as_written",
               .files = {{"a.cfg", Job("a", "weekly Fri")},
                         {"b.cfg", JobWith("b", "daily", "runstring", "")}},
               .args = {due_monday, "a.cfg", "b.cfg"},
               .exit_code = 1,
               .shows = {"runstring {PROC} @FileName@ @FileEcho@ carried over from a.cfg\n",
                         "a run would send: {PROC} {D}files/b.zip NEWFILES\n"}});
  // A job that is not due makes no flag, so b.cfg finds the shared one absent and is sent. The
  // warning still stands, since on a Friday a.cfg would mark the file first.
  c.push_back({.name = "shared_flag_file_of_a_job_not_due",
               .files = {{"a.cfg", JobWith("a", "weekly Fri", "flagname", "flagname {D}same.flg")},
                         {"b.cfg", JobWith("b", "daily", "flagname", "flagname {D}same.flg")}},
               .args = {due_monday, "a.cfg", "b.cfg"},
               .exit_code = 1,
               .shows = {"warning flag file shared with a.cfg: whichever is sent first marks both "
                         "sent\n",
                         "a run would send: {PROC} {D}files/b.zip NEWFILES\n"}});
  // The check has to carry the effect of planned sends from config to config: nothing exists on
  // disk, yet b.cfg must find the flag made by a.cfg a moment before and skip.
  c.push_back({.name = "shared_flag_file_sent_by_the_first",
               .files = {{"a.cfg", JobWith("a", "daily", "flagname", "flagname {D}same.flg")},
                         {"b.cfg", JobWith("b", "daily", "flagname", "flagname {D}same.flg")}},
               .args = {due_monday, "a.cfg", "b.cfg"},
               .exit_code = 1,
               .shows = {"a run would send: {PROC} {D}files/a.zip NEWFILES\n",
                         "flag file {D}same.flg sent by a.cfg earlier in this run\n",
                         "a run would skip: \"b.zip had been already sent today\"\n",
                         "warning flag file shared with a.cfg"}});
  // --- Flag files dated by their times ----------------------------------------------------------
  c.push_back({.name = "flag_dated_today_is_already_sent",
               .files = {{"a.cfg", Job("a", "daily")}, {"a.flg", ""}},
               .aged = {{"a.flg", 0}},
               .args = {"a.cfg"},
               .exit_code = 0,
               .shows = {"flag file {D}a.flg last sent {TODAY} 12:00\n",
                         "a run would skip: \"a.zip had been already sent today\"\n"}});
  // Together with the row before it, this shows that the date counts and not the hours passed: a
  // flag from noon yesterday lets the job go out today, however early the test runs. No --date is
  // given, because ages are counted from the real today.
  c.push_back({.name = "flag_dated_yesterday_is_sent_again",
               .files = {{"a.cfg", Job("a", "daily")}, {"a.flg", ""}},
               .aged = {{"a.flg", 1}},
               .args = {"a.cfg"},
               .exit_code = 0,
               .shows = {"flag file {D}a.flg last sent {YESTERDAY} 12:00\n", "a run would send:"}});
  // The check is set back to yesterday while the flag is dated today, one day ahead of it. One day
  // ahead still counts as sent; two days ahead do not, as a later row shows.
  c.push_back({.name = "flag_dated_after_the_checked_day_counts_as_sent",
               .files = {{"a.cfg", Job("a", "daily")}, {"a.flg", ""}},
               .aged = {{"a.flg", 0}},
               .args = {"--date", "{YESTERDAY}", "a.cfg"},
               .exit_code = 0,
               .shows = {"last sent {TODAY} 12:00, after the checked day: counts as sent\n",
                         "a run would skip: \"a.zip had been already sent today\"\n"}});
  // --- What stops a run
  // ---------------------------------------------------------------------------
  // The configs after a stop are checked as a run with --keep-going takes them; a run without
  // it stops at the first config every day, so they are never sent.
  c.push_back({.name = "missing_value_stops_and_later_configs_are_checked_as_keep_going",
               .files = {{"a.cfg", JobWith("a", "daily", "fileecho", "")},
                         {"b.cfg", Job("b", "daily")},
                         {"c.cfg", Job("c", "daily")}},
               .args = {due_monday, "a.cfg", "b.cfg", "c.cfg"},
               .exit_code = 2,
               .shows = {"fileecho (none)\n", "a run would stop: Fatal: fileecho not defined\n",
                         "error a run stops here: no line of this config or an earlier one sets "
                         "fileecho\n",
                         "a run stops at a.cfg; the configs below are checked as a run with "
                         "--keep-going goes on:\n\nb.cfg\n",
                         "fileecho NEWFILES {DU}B.CFG(1)\n", "next send never\n",
                         "a run would send: {PROC} {D}files/c.zip NEWFILES\n",
                         "a run stops at a.cfg and does not handle the 2 configs after it\n",
                         "1 error, no warnings\n"}});
  // With -k the same missing value fails a.cfg alone. The wording changes from stop to fail, b.cfg
  // is planned as usual and keeps a next send on the 5th, where the row above gives "never". The
  // exit code is 2 all the same.
  c.push_back(
      {.name = "keep_going_fails_the_config_alone",
       .files = {{"a.cfg", JobWith("a", "daily", "fileecho", "")}, {"b.cfg", Job("b", "daily")}},
       .args = {due_monday, "-k", "a.cfg", "b.cfg"},
       .exit_code = 2,
       .shows = {"would do with --keep-going\n", "a run would fail: Fatal: fileecho not defined\n",
                 "next send 2027-01-05 (Tue)\n",
                 "a run would send: {PROC} {D}files/b.zip NEWFILES\n"},
       .hides = {"a run stops at"}});
  // Missing values are looked for before the schedule is asked. The job is due on Fridays, the
  // check is made for a Monday, and the run still stops.
  c.push_back({.name = "job_not_due_stops_the_run_for_a_missing_value_too",
               .files = {{"a.cfg", JobWith("a", "weekly Fri", "description", "")}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 2,
               .shows = {"a run would stop: Fatal: description not defined\n"}});
  // The 260 bytes of filler alone pass the limit, so the row does not depend on how long the
  // sandbox path in {PROC} is.
  c.push_back(
      {.name = "line_longer_than_255_bytes_stops",
       .files = {{"a.cfg",
                  JobWith("a", "daily", "runstring", "runstring {PROC} " + std::string(260, 'x'))}},
       .args = {due_monday, "a.cfg"},
       .exit_code = 2,
       .shows = {"a run would stop: Fatal: {DU}A.CFG(4): value of keyword \"Runstring\" is "
                 "too long\n",
                 "error a run stops here: its line goes on past the 255 bytes a run reads\n"}});
  // Only the known forms of a schedule are read; another word is a wrong value and stops the run
  // at the line that holds it.
  c.push_back(
      {.name = "wrong_schedule_stops",
       .files = {{"a.cfg", Job("a", "sometimes")}},
       .args = {due_monday, "a.cfg"},
       .exit_code = 2,
       .shows = {"when sometimes {DU}A.CFG(6)\n",
                 "a run would stop: Fatal: {DU}A.CFG(6): wrong value of keyword \"When\"\n"}});
  // Each line is short enough by itself: "description " and 200 bytes make 212. The command takes
  // the description twice, which is over 400 bytes after expansion and past the 255 that the
  // interpreter is given. So the stop comes from the expansion and not from reading the file.
  c.push_back({.name = "runstring_too_long_after_expansion_stops",
               .files = {{"a.cfg", Cfg({"fileecho NEWFILES", "filename f",
                                        "description " + std::string(200, 'd'),
                                        "runstring {PROC} @Description@ @Description@",
                                        "flagname {D}a.flg", "when daily"})}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 2,
               .shows = {"command (too long after macro expansion)\n",
                         "a run would stop: Fatal: runstring is too long after macro expansion\n",
                         "after macro expansion; this build's interpreter takes 255\n"}});
  // The value is 6 + 240 = 246 bytes, and with "flagname " in front the line is exactly 255. It is
  // therefore read whole, and the message is about the flag name itself rather than about a line
  // that is too long.
  c.push_back({.name = "flagname_too_long_stops",
               .files = {{"a.cfg", JobWith("a", "daily", "flagname",
                                           "flagname flags/" + std::string(240, 'f'))}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 2,
               .shows = {"a run would stop: Fatal: flagname is too long\n"}});
  // A run makes the flag file but not the directory it belongs in, so a missing directory is found
  // when the flag is about to be created.
  c.push_back({.name = "flag_directory_missing_stops",
               .files = {{"a.cfg", JobWith("a", "daily", "flagname", "flagname {D}nodir/a.flg")}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 2,
               .shows = {"a run would stop: Fatal: Unable to create file {D}nodir/a.flg\n",
                         "error a run stops here: its directory is missing (No such file or "
                         "directory)\n"}});
  // On the checked Monday nothing goes wrong: a.cfg is skipped before its flag is touched, and
  // b.cfg is sent. The error is about the Friday on which the job comes due. It raises the exit
  // code to 2 without stopping today's plan.
  c.push_back(
      {.name = "flag_directory_missing_of_a_job_not_due_is_an_error_for_its_day",
       .files = {{"a.cfg", JobWith("a", "weekly Fri", "flagname", "flagname {D}nodir/a.flg")},
                 {"b.cfg", Job("b", "daily")}},
       .args = {due_monday, "a.cfg", "b.cfg"},
       .exit_code = 2,
       .shows = {"a run would skip: not due",
                 "error a run that sends this job stops with \"Fatal: Unable to create file "
                 "{D}nodir/a.flg\": its directory is missing (No such file or directory)\n",
                 "a run would send: {PROC} {D}files/b.zip NEWFILES\n"}});
  // A directory has a modification time like a file, and the row gives it one. The kind of the
  // entry has to be judged before its date, or the directory would pass for an old flag.
  c.push_back(
      {.name = "directory_in_the_flags_place_stops",
       .files = {{"a.cfg", Job("a", "daily")}},
       .dirs = {"a.flg"},
       .aged = {{"a.flg", 3}},
       .args = {due_monday, "a.cfg"},
       .exit_code = 2,
       .shows = {
           "a run would stop: Fatal: Unable to create file {D}a.flg\n",
           "error a run stops here: something other than a regular file stands in its place\n"}});
  // The link leads to a regular file, which would do as a flag if the link were followed. It is
  // the entry under the flag's own name that counts, and that is a link.
  c.push_back(
      {.name = "symlink_in_the_flags_place_stops",
       .files = {{"a.cfg", Job("a", "daily")}, {"target", ""}},
       .aged = {{"target", 3}},
       .setup =
           [](Sandbox& box) {
             symlink(box.HostPath("target").c_str(), box.HostPath("a.flg").c_str());
           },
       .args = {due_monday, "a.cfg"},
       .exit_code = 2,
       .shows = {
           "a run would stop: Fatal: Unable to create file {D}a.flg\n",
           "error a run stops here: something other than a regular file stands in its place\n"}});
  // Opening a FIFO for reading normally waits until a writer comes. The row therefore also shows
  // that the check looks at the entry's kind without getting stuck on it.
  c.push_back(
      {.name = "fifo_in_the_flags_place_stops",
       .files = {{"a.cfg", Job("a", "daily")}},
       .setup = [](Sandbox& box) { mkfifo(box.HostPath("a.flg").c_str(), 0644); },
       .args = {due_monday, "a.cfg"},
       .exit_code = 2,
       .shows = {
           "error a run stops here: something other than a regular file stands in its place\n"}});
  // The directory exists and can be searched, so this is not the case of a missing one: creating
  // the file is what fails. The mode is set in setup, and the check runs as nobody when the tests
  // run as root.
  c.push_back({.name = "flag_directory_not_writable_stops",
               .files = {{"a.cfg", JobWith("a", "daily", "flagname", "flagname {D}ro/a.flg")}},
               .dirs = {"ro"},
               .setup = [](Sandbox& box) { chmod(box.HostPath("ro").c_str(), 0555); },
               .args = {due_monday, "a.cfg"},
               .exit_code = 2,
               .shows = {"a run would stop: Fatal: Unable to create file {D}ro/a.flg\n",
                         "error a run stops here: its directory takes no new file from this user "
                         "(Permission denied)\n"},
               .unprivileged = true});
  // No file is written for this row. A config that cannot be opened is an error of the run and not
  // of the check's command line, so there is a report with a block for it instead of a usage text.
  c.push_back({.name = "config_that_cannot_be_read_stops",
               .args = {due_monday, "missing.cfg"},
               .exit_code = 2,
               .shows = {"a run would stop: Fatal: config was NOT parsed successfully\n",
                         "error a run stops here: it cannot be opened"}});
  // 256 is one more than a run takes. The same small config serves for all of them, since the
  // limit is on the number of arguments and is applied before the first is read. The check goes on
  // to the blocks regardless.
  c.push_back({.name = "too_many_configs_stop_before_any_is_read",
               .files = {{"a.cfg", Job("a", "daily")}},
               .args = std::vector<std::string>(256, "a.cfg"),
               .exit_code = 2,
               .shows = {"a run would stop: Fatal: too many configs (at most 255)\n",
                         "the configs below are checked as a run would take them, were it not "
                         "for that:\n"}});
  // --- The command and its processor ------------------------------------------------------------
  c.push_back({.name = "processor_not_found",
               .files = {{"a.cfg", JobWith("a", "daily", "runstring",
                                           "runstring no-such-processor-here @FileName@")}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 1,
               .shows = {"processor no-such-processor-here not found\n",
                         "warning processor not found: no-such-processor-here\n"}});
  // notes.txt exists but has no execute permission, which sets this apart from the row above,
  // where no such program is found. Both are warnings.
  c.push_back(
      {.name = "processor_not_executable",
       .files = {{"a.cfg", JobWith("a", "daily", "runstring", "runstring {D}notes.txt @FileName@")},
                 {"notes.txt", "not a program\n"}},
       .args = {due_monday, "a.cfg"},
       .exit_code = 1,
       .shows = {"warning processor not executable: {D}notes.txt\n"}});
  // Left unquoted, the value would be split at its blanks by the shell, and the "&" would end the
  // command and put it in the background. The variable named in the advice avoids this, because
  // the shell does not parse the result of an expansion for operators.
  c.push_back({.name = "macro_hands_the_shell_blanks_and_metacharacters",
               .files = {{"a.cfg", Cfg({"fileecho NEWFILES", "filename {D}files/a.zip",
                                        "description Files of today & yesterday",
                                        "runstring {PROC} @Description@", "flagname {D}a.flg",
                                        "when daily"})}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 1,
               .shows = {"warning @Description@ puts a blank and \"&\" unquoted into the command; "
                         "write \"$HATCHLET_DESCRIPTION\" instead\n"}});
  // The same value as above, with single quotes around the macro: blanks and "&" are plain text to
  // the shell there. The quotes also mean that the command has to go through /bin/sh, while the
  // plain command of the first row is started directly.
  c.push_back({.name = "macro_in_single_quotes_is_safe",
               .files = {{"a.cfg", Cfg({"fileecho NEWFILES", "filename {D}files/a.zip",
                                        "description Files of today & yesterday",
                                        "runstring {PROC} '@Description@'", "flagname {D}a.flg",
                                        "when daily"})}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 0,
               .shows = {"starts through /bin/sh\n", "no findings\n"}});
  // --- Includes ---------------------------------------------------------------------------------
  c.push_back(
      {.name = "missing_cyclic_and_repeated_includes_warn",
       .files = {{"a.cfg", Cfg({"include common.cfg", "include nosuch.cfg", "include common.cfg",
                                "include a.cfg", "description Daily", "runstring {PROC} @FileName@",
                                "flagname {D}a.flg", "when daily"})},
                 {"common.cfg", Cfg({"fileecho NEWFILES", "filename {D}files/a.zip"})}},
       .args = {due_monday, "a.cfg"},
       .exit_code = 1,
       .shows = {"fileecho NEWFILES {DU}COMMON.CFG(1)\n",
                 "warning {DU}A.CFG(2): Unable to open file nosuch.cfg\n",
                 "warning {DU}A.CFG(3): Cyclic/dupe include - common.cfg\n",
                 "warning {DU}A.CFG(4): Cyclic/dupe include - a.cfg\n", "a run would send:"}});
  // --- The check's own command line --------------------------------------------------------------
  c.push_back({.name = "no_config_is_a_usage_error",
               .exit_code = 2,
               .shows = {"hatchlet-check: no config named\nusage: hatchlet-check [--date "
                         "YYYY-MM-DD] [--calendar[=N]] [--list] [run options] [--] config1 "
                         "[config2 ...]\n"}});
  // 2027 is no leap year, so the text has the right form but names no day. The arguments are
  // judged before a config is read, and the hidden text makes sure that no block follows the
  // message.
  c.push_back({.name = "bad_date_is_a_usage_error",
               .files = {{"a.cfg", Job("a", "daily")}},
               .args = {"--date", "2027-02-29", "a.cfg"},
               .exit_code = 2,
               .shows = {"hatchlet-check: not a date (YYYY-MM-DD, 1980 to 2107) - 2027-02-29\n"},
               .hides = {"{DU}A.CFG("}});
  // An unknown word with a leading dash is refused as long as no config has been named; behind the
  // first config it would be taken for one.
  c.push_back({.name = "bad_option_is_a_usage_error",
               .files = {{"a.cfg", Job("a", "daily")}},
               .args = {"--colour", "a.cfg"},
               .exit_code = 2,
               .shows = {"hatchlet-check: unknown option - --colour\n"}});
  // --- The run options that change a plan, and -q, which changes none
  // -----------------------------
  c.push_back({.name = "strict_run_stops_at_a_config_with_warnings",
               .files = {{"a.cfg", Cfg({"colour blue", "fileecho NEWFILES"})},
                         {"b.cfg", Job("b", "daily")}},
               .args = {due_monday, "--strict", "a.cfg", "b.cfg"},
               .exit_code = 2,
               .shows = {"what a run on 2027-01-04 (Mon) would do with --strict\n",
                         "a run would stop: Fatal: {DU}A.CFG has warnings and --strict is set\n",
                         "error a run stops here: a run with --strict stops at a config with "
                         "warnings\n",
                         "a run stops at a.cfg"}});
  // --strict turns the warning about the absent when line into a failure. With -k beside it the
  // report says fail, not stop.
  c.push_back({.name = "strict_run_with_keep_going_fails_a_config_without_when",
               .files = {{"a.cfg", JobWith("a", "daily", "when", "")}},
               .args = {due_monday, "--strict", "-k", "a.cfg"},
               .exit_code = 2,
               .shows = {"a run would fail: Fatal: {DU}A.CFG has no when line and --strict is "
                         "set\n"}});
  // The date must lie before the moment of the check. The noon that an aged file gets would still
  // be ahead in a test run in the morning, and a forced run leaves such a flag alone, as the next
  // row shows.
  c.push_back({.name = "forced_run_sends_a_job_sent_today_again",
               .files = {{"a.cfg", Job("a", "daily")}, {"a.flg", ""}},
               // Dated a moment ago: a send before the check's moment.
               .setup =
                   [](Sandbox& box) {
                     // Two seconds are a margin for the clock: with the fraction set to 0, the
                     // time is past by the time the check starts.
                     time_t then = time(nullptr) - 2;
                     struct timespec times[2] = {{then, 0}, {then, 0}};
                     // The first entry is the access time and the second the modification time,
                     // and the latter is what dates a flag.
                     utimensat(AT_FDCWD, box.HostPath("a.flg").c_str(), times, 0);
                   },
               .args = {"--force", "a.cfg"},
               .exit_code = 0,
               .shows = {"a run would send again: "}});
  // --force repeats a send made before the run began. A flag dated tomorrow looks like one set by
  // a later run, and so the job is skipped even when forced.
  c.push_back({.name = "forced_run_leaves_a_flag_dated_after_its_moment",
               .files = {{"a.cfg", Job("a", "daily")}, {"a.flg", ""}},
               .aged = {{"a.flg", -1}},
               .args = {"--force", "a.cfg"},
               .exit_code = 0,
               .shows = {"a run would skip: \"a.zip had been already sent today\"\n"}});
  // a.cfg has no flag and would be marked; b.cfg has one dated today and is skipped as in an
  // ordinary run. Marking changes how a due job is handled, not which jobs are due.
  c.push_back({.name = "marking_run_marks_a_due_job_without_its_processor",
               .files = {{"a.cfg", Job("a", "daily")}, {"b.cfg", Job("b", "daily")}, {"b.flg", ""}},
               .aged = {{"b.flg", 0}},
               .args = {"--mark-sent", "a.cfg", "b.cfg"},
               .exit_code = 0,
               .shows = {"a run would mark sent, no processor started (\"a.zip marked as sent\")\n",
                         "a run would skip: \"b.zip had been already sent today\"\n"}});
  // The two options exclude each other, and the message names --mark-sent although --force came
  // last. As with other usage errors, no config is looked at.
  c.push_back({.name = "force_with_mark_sent_is_a_usage_error",
               .files = {{"a.cfg", Job("a", "daily")}},
               .args = {"--mark-sent", "--force", "a.cfg"},
               .exit_code = 2,
               .shows = {"hatchlet-check: wrong value of option - --mark-sent\n"},
               .hides = {"{DU}A.CFG("}});
  // A run's --timeout is a row of each block; its --log is taken (and never written).
  c.push_back(
      {.name = "timeout_is_a_row_and_the_log_is_taken",
       .files = {{"a.cfg", Job("a", "daily")}, {"b.cfg", Job("b", "daily")}, {"run.log", ""}},
       .args = {due_monday, "--timeout=90", "--log=run.log", "a.cfg", "b.cfg"},
       .exit_code = 0,
       .shows = {"timeout 90 minutes a processor running longer is stopped, and its job "
                 "fails\na run would send:"}});
  // The hidden word must not turn up anywhere in the report, so other texts for a plain job have
  // to do without it.
  c.push_back({.name = "timeout_rows_only_with_the_option",
               .files = {{"a.cfg", Job("a", "daily")}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 0,
               .hides = {"timeout"}});
  // 0 and 10081 are numbers outside the range a run takes, x is no number at all; the row with 90
  // shows one that is accepted. For x the test is named timeout_of_text, for the others by the
  // number.
  for (const char* minutes : {"0", "10081", "x"}) {
    c.push_back({.name = std::string("timeout_of_") + (*minutes == 'x' ? "text" : minutes) +
                         "_is_a_usage_error",
                 .files = {{"a.cfg", Job("a", "daily")}},
                 .args = {std::string("--timeout=") + minutes, "a.cfg"},
                 .exit_code = 2,
                 .shows = {std::string("hatchlet-check: wrong value of option - --timeout=") +
                           minutes + "\n"},
                 .hides = {"{DU}A.CFG("}});
  }
  // The option is accepted and has no effect on the plan. The heading is the point here: it ends
  // right after "would do", where options that change a plan are named behind a "with".
  c.push_back({.name = "quiet_changes_no_plan_and_is_not_shown",
               .files = {{"a.cfg", Job("a", "daily")}},
               .args = {due_monday, "-q", "a.cfg"},
               .exit_code = 0,
               .shows = {"what a run on 2027-01-04 (Mon) would do\n", "a run would send:"},
               .hides = {"quiet"}});
  // Below the range of 1 to 260. Two more rows stand at its upper end, where 260 is drawn and 261
  // refused.
  c.push_back({.name = "bad_number_of_weeks_is_a_usage_error",
               .files = {{"a.cfg", Job("a", "daily")}},
               .args = {"--calendar=0", "a.cfg"},
               .exit_code = 2,
               .shows = {"hatchlet-check: not a number of weeks (1 to 260) - 0\n"}});
  // Help asked for needs no config and ends with 0, whereas naming no config by mistake ends with
  // 2. The texts are looked for in squeezed form, so the columns of the help may be laid out anew
  // without touching this row.
  c.push_back(
      {.name = "help_shows_the_usage_and_every_option_of_both_programs",
       .args = {"--help"},
       .exit_code = 0,
       .shows = {"usage: hatchlet-check [--date YYYY-MM-DD]", "\n--date YYYY-MM-DD what",
                 "\n--calendar[=N] the days", "\n--list one line", "\n--log FILE a line per job",
                 "\n-k, --keep-going a config", "\n--catch-up a job", "hatchlet-check(1)"}});
  // The largest calendar allowed must still be drawn with its heading and with the key of the job
  // below it.
  c.push_back({.name = "most_weeks_of_a_calendar",
               .files = {{"a.cfg", Job("a", "daily")}},
               .args = {due_monday, "--calendar=260", "a.cfg"},
               .exit_code = 0,
               .shows = {"\ncalendar Mo Tu We Th Fr Sa Su\n", "\nA a.cfg daily\n"}});
  // One past the limit is refused like 0 is; it is not cut down to 260.
  c.push_back({.name = "one_week_too_many_for_a_calendar",
               .files = {{"a.cfg", Job("a", "daily")}},
               .args = {due_monday, "--calendar=261", "a.cfg"},
               .exit_code = 2,
               .shows = {"hatchlet-check: not a number of weeks (1 to 260) - 261\n"}});
  // A number after --calendar is a config, as the run would take it.
  c.push_back(
      {.name = "number_after_calendar_is_a_config",
       .files = {{"a.cfg", Job("a", "daily")}},
       .args = {due_monday, "--calendar", "12", "a.cfg"},
       .exit_code = 2,
       .shows = {"\n12\n", "a run would stop: Fatal: config was NOT parsed successfully\n"}});
  // The run's options, before the configs.
  c.push_back({.name = "option_after_a_config_is_a_config",
               .files = {{"a.cfg", Job("a", "daily")}},
               .args = {due_monday, "a.cfg", "--list"},
               .exit_code = 2,
               .shows = {"\n--list\n", "a run would send:"}});
  // After the double dash a name may begin with one. Without it, -a.cfg would be read as an
  // option.
  c.push_back({.name = "options_end_at_a_double_dash",
               .files = {{"-a.cfg", Job("a", "daily")}},
               .args = {due_monday, "--", "-a.cfg"},
               .exit_code = 0,
               .shows = {"\n-a.cfg\n", "a run would send:"}});
  // --- What the run's rules say that a reading alone does not -----------------------------------
  c.push_back({.name = "question_mark_in_the_first_config_asks_for_the_usage",
               .files = {{"a?.cfg", Job("a", "daily")}},
               .args = {due_monday, "a?.cfg"},
               .exit_code = 2,
               .shows = {"a run would show the usage and stop (exit code 254): usage: hatchlet "
                         "config1 [config2 [config3 [...]]]\n",
                         "error a \"?\" in the first config's name asks a run for its usage text: "
                         "it sends nothing\n"}});
  // The semicolon stands right after the macro with no blank before it and still starts a comment.
  // What is left is {PROC} @FileName@, so the echo name is lost from the command, which the
  // expected send line shows.
  c.push_back({.name = "comment_that_cuts_a_runstring",
               .files = {{"a.cfg", JobWith("a", "daily", "runstring",
                                           "runstring {PROC} @FileName@;@FileEcho@")}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 1,
               .shows = {"warning {DU}A.CFG(4): a \";\" or \"//\" ends the runstring value there, "
                         "even inside quotes: a run starts the command cut there\n",
                         "a run would send: {PROC} {D}files/a.zip\n"}});
  // The run cuts the command at the glued "//", the first comment: the later " ;" would seem
  // harmless.
  c.push_back({.name = "glued_double_slash_before_a_later_comment_cuts_a_runstring",
               .files = {{"a.cfg", JobWith("a", "daily", "runstring",
                                           "runstring {PROC} @FileName@ http://host/in ; upload")}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 1,
               .shows = {"warning {DU}A.CFG(4): a \";\" or \"//\" ends the runstring value there, "
                         "even inside quotes: a run starts the command cut there\n",
                         "a run would send: {PROC} {D}files/a.zip http:\n"}});
  // Quotes do not protect a comment sign in a config: the value ends after Files. The job can
  // still be sent, hence a warning.
  c.push_back({.name = "semicolon_inside_a_quoted_description",
               .files = {{"a.cfg", JobWith("a", "daily", "description",
                                           "description \"Files; and notes\"")}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 1,
               .shows = {"warning {DU}A.CFG(3): a \";\" or \"//\" ends the description value "
                         "there, even inside quotes\n"}});
  // A blank before the sign marks a comment that was meant as one, so nothing is reported. The
  // "//" further on lies inside that comment and must not be taken for a second cut.
  c.push_back({.name = "comment_after_a_blank_is_a_comment",
               .files = {{"a.cfg", JobWith("a", "daily", "fileecho",
                                           "fileecho NEWFILES  ; the echo // of the node")}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 0,
               .shows = {"no findings\n"}});
  // The runstring opens a double quote and never closes it. Reading the config finds nothing wrong
  // with that; the shell refuses the command when the job is sent. Since no -k is given, the run
  // ends there, and b.cfg is judged as a run that goes on would take it.
  c.push_back(
      {.name = "command_the_shell_cannot_read_fails_the_send",
       .files = {{"a.cfg", JobWith("a", "daily", "runstring", "runstring {PROC} \"@FileName@")},
                 {"b.cfg", JobWith("b", "daily", "flagname", "flagname {D}a.flg")}},
       .args = {due_monday, "a.cfg", "b.cfg"},
       .exit_code = 2,
       .shows = {"error a run stops here with \"Fatal: fileecho processor returned "
                 "non-zero exitcode\": the interpreter cannot read the command: ",
                 "a run stops at a.cfg and does not handle the 1 config after it\n",
                 // The failed send made no flag: b, which shares it, is sent.
                 "a run would send: {PROC} {D}files/b.zip NEWFILES\n"}});
  // A run stops at that command every day, so neither it nor a config after it is ever sent.
  c.push_back(
      {.name = "command_the_shell_cannot_read_is_never_sent_on_a_later_day",
       .files = {{"a.cfg", JobWith("a", "daily", "runstring", "runstring {PROC} \"@FileName@")},
                 {"b.cfg", Job("b", "daily")}},
       .args = {due_monday, "--calendar=1", "a.cfg", "b.cfg"},
       .exit_code = 2,
       .shows = {"next due 2027-01-05 (Tue)\nnext send never\n",
                 "Jan 2027 [ 4]A! 5 A! 6 A! 7 A! 8 A! 9 A! 10 A!\n"},
       .hides = {"next send 2027"}});
  // The table test writes files/a.zip, b.zip and c.zip, so x.zip is absent. The run does not look
  // for the file itself, and that is why this remains a warning.
  c.push_back({.name = "filename_that_does_not_exist",
               .files = {{"a.cfg", JobWith("a", "daily", "filename", "filename {D}files/x.zip")}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 1,
               .shows = {"warning filename {D}files/x.zip does not exist here: the processor "
                         "decides whether that fails\n"}});
  // --- Flag files the run treats as they are ----------------------------------------------------
  c.push_back({.name = "flag_made_for_a_lock_is_never_sent",
               .files = {{"a.cfg", Job("a", "weekly Fri")}, {"a.flg", ""}},
               .setup =
                   [](Sandbox& box) {
                     // Starts zeroed, and tm_year counts from 1900 while tm_mon counts from 0. So
                     // 80, 0 and 1 are midnight at the start of 1 January 1980 in local time, the
                     // date the expected row spells out.
                     struct tm t {};
                     t.tm_year = 80;
                     t.tm_mday = 1;
                     t.tm_isdst = -1;
                     // Both entries get the same time. The first call has already put t into
                     // normal form, so the second returns the same value.
                     struct timespec times[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
                     utimensat(AT_FDCWD, box.HostPath("a.flg").c_str(), times, 0);
                   },
               .args = {due_monday, "--catch-up", "a.cfg"},
               .exit_code = 0,
               .shows = {"flag file {D}a.flg dated 1980-01-01 00:00: made for a lock by a run that "
                         "did not finish; never sent\n",
                         "a run would skip: not due"}});
  // Two days ahead is past what counts as sent. The job is sent, the report asks about the clock,
  // and a warning stays even though the run will put the date right by itself.
  c.push_back({.name = "flag_dated_two_days_ahead_does_not_count",
               .files = {{"a.cfg", Job("a", "daily")}, {"a.flg", ""}},
               .aged = {{"a.flg", -2}},
               .args = {"a.cfg"},
               .exit_code = 1,
               .shows = {"two or more days after the checked day\n", "a run would send:",
                         "(was the clock set back?): it does not count, and a run that sends the "
                         "job dates it anew\n"}});
  // The flag can be written but its directory cannot, so today's send works, because dating an
  // existing file needs no new entry. The trouble would come if the flag were deleted. Compare the
  // row where the flag is absent from such a directory, which stops.
  c.push_back({.name = "flag_in_a_directory_this_user_cannot_write",
               .files = {{"a.cfg", JobWith("a", "daily", "flagname", "flagname {D}ro/a.flg")},
                         {"ro/a.flg", ""}},
               .aged = {{"ro/a.flg", 3}},
               .setup =
                   [](Sandbox& box) {
                     // The check may run as nobody, who is neither owner nor group here, so the
                     // flag has to be writable for others. This replaces the 0660 that the table
                     // test gave it.
                     chmod(box.HostPath("ro/a.flg").c_str(), 0666);
                     chmod(box.HostPath("ro").c_str(), 0555);
                   },
               .args = {due_monday, "a.cfg"},
               .exit_code = 1,
               .shows = {"warning this user may not write the flag file's directory: were the flag "
                         "removed, a run could not make it again\n",
                         "a run would send:"},
               .unprivileged = true});
  // Anyone who can open a file for reading can put a read lock on it, and such a lock keeps a run
  // from taking its write lock. That is why a mere permission counts as an error here. The field
  // at the end keeps the 0644 that the table test would otherwise narrow.
  c.push_back({.name = "flag_that_others_may_read",
               .files = {{"a.cfg", Job("a", "daily")}, {"a.flg", ""}},
               .aged = {{"a.flg", 3}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 2,
               .shows = {"error others may read the flag file, so any of them can hold a read "
                         "lock that holds the job back (exit code 255 at every run); a run takes "
                         "that right away when it dates the file\n"},
               .flag_readable = true});
  // A flag is expected to be empty, since its date alone carries the meaning. Six bytes of text in
  // it suggest that the name points at some other file.
  c.push_back({.name = "flag_that_holds_data",
               .files = {{"a.cfg", Job("a", "daily")}, {"a.flg", "notes\n"}},
               .aged = {{"a.flg", 3}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 1,
               .shows = {"warning the flag file holds data"}});
  // The flag named here is the zip the job sends. Its name does not end in .flg, so the table test
  // leaves it readable for others; and as it holds bytes, the message promises that a run keeps
  // its mode, unlike the empty flag above.
  c.push_back({.name = "flag_that_is_the_jobs_own_file",
               .files = {{"a.cfg", JobWith("a", "daily", "flagname", "flagname {D}files/a.zip")}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 2,  // a file with bytes that others may read keeps that right
               .shows = {"warning the flag file is the file that a.cfg sends\n",
                         "error others may read the flag file, so any of them can hold a read "
                         "lock that holds the job back (exit code 255 at every run); a run keeps "
                         "the mode of a file with bytes\n"}});
  // "next due" follows the schedule; "next send" the flag it shares with a daily job.
  c.push_back({.name = "job_sharing_a_daily_jobs_flag_is_never_sent",
               .files = {{"a.cfg", JobWith("a", "daily", "flagname", "flagname {D}same.flg")},
                         {"b.cfg", JobWith("b", "weekly Fri", "flagname", "flagname {D}same.flg")}},
               .args = {due_monday, "a.cfg", "b.cfg"},
               .exit_code = 1,
               .shows = {"next due 2027-01-08 (Fri)\nnext send never\n"}});
  // The flag is dated Wednesday 30 December 2026 and the check is for Monday 4 January. The Friday
  // between them, the 1st, passed without a send, so the job goes out although Monday is not its
  // day.
  c.push_back({.name = "catch_up_sends_a_missed_day",
               .files = {{"a.cfg", Job("a", "weekly Fri")}, {"a.flg", ""}},
               .setup =
                   [](Sandbox& box) {
                     struct tm t {};
                     // tm_mon 11 is December, as months count from 0. The date is written out
                     // rather than given as an age, because the checked day is fixed and must lie
                     // after it on whatever day the tests run.
                     t.tm_year = 2026 - 1900;
                     t.tm_mon = 11;
                     t.tm_mday = 30;
                     t.tm_hour = 12;
                     t.tm_isdst = -1;
                     struct timespec times[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
                     utimensat(AT_FDCWD, box.HostPath("a.flg").c_str(), times, 0);
                   },
               .args = {due_monday, "--catch-up", "a.cfg"},
               .exit_code = 0,
               .shows = {"would do with --catch-up\n",
                         "due 2027-01-04 (Mon): no; caught up: 2027-01-01 (Fri) was missed\n",
                         "a run would send, caught up: {PROC} {D}files/a.zip NEWFILES\n"}});
  // A run stops before its first config on a day no flag date can serve, and the look-ahead
  // sends nothing past 2107-12-30.
  for (const char* day : {"1980_01_01", "2107_12_31"}) {
    // Test names cannot hold a dash, so the loop carries the dates with underscores, uses them as
    // they are in the name and puts the dashes back for the option.
    std::string iso = day;
    std::replace(iso.begin(), iso.end(), '_', '-');
    // The stop belongs to the clock and not to a config, so it has a block of its own. The hidden
    // line makes sure that a.cfg gets none.
    c.push_back({.name = std::string("clock_outside_flag_dates_stops_the_run_") + day,
                 .files = {{"a.cfg", Job("a", "daily")}},
                 .args = {"--date=" + iso, "a.cfg"},
                 .exit_code = 2,
                 .shows = {"\nthe clock\na run would stop: Fatal: the system clock is outside "
                           "1980-2107\n"},
                 .hides = {"a.cfg\n"}});
  }
  // The first day a run accepts, one after the day refused above; the block about the clock must
  // be gone.
  c.push_back({.name = "first_day_judged_is_1980_01_02",
               .files = {{"a.cfg", Job("a", "daily")}},
               .args = {"--date=1980-01-02", "a.cfg"},
               .exit_code = 0,
               .shows = {"a run would send:"},
               .hides = {"the clock"}});
  // The look-ahead may still promise a send on 30 December 2107, the last day a run accepts.
  c.push_back({.name = "day_before_the_last_sends_on_the_last",
               .files = {{"a.cfg", Job("a", "daily")}},
               .args = {"--date=2107-12-29", "a.cfg"},
               .exit_code = 0,
               .shows = {"next send 2107-12-30 (Fri)\n"}});
  // The schedule goes on to the 31st, but a run on that day would stop at its clock. So next due
  // has a date and next send has none, which is why the report keeps the two apart.
  c.push_back({.name = "last_day_judged_is_2107_12_30_and_no_send_follows",
               .files = {{"a.cfg", Job("a", "daily")}},
               .args = {"--date=2107-12-30", "a.cfg"},
               .exit_code = 0,
               .shows = {"due 2107-12-30 (Fri): yes\nnext due 2107-12-31 (Sat)\nnext send never\n",
                         "a run would send:"}});
  {
    // INCLUDE nested past the deepest level a run reads: 66 files, levels 0 to 65.
    std::vector<std::pair<std::string, std::string>> chain;
    // d0 includes d1, d1 includes d2, and so on to d64, which includes d65. The file named on the
    // command line is level 0, so d64 is the deepest that may be read, and the include on its
    // first line is where the run stops.
    for (int i = 0; i < 65; ++i) {
      chain.push_back(
          {"d" + std::to_string(i) + ".cfg", Cfg({"include d" + std::to_string(i + 1) + ".cfg"})});
    }
    // The last file holds a complete job. Were the limit not applied, the run would send it, and
    // the row could not pass by way of some value that is not set.
    chain.push_back({"d65.cfg", Job("a", "daily")});
    c.push_back({.name = "include_nested_too_deep_stops_the_run",
                 .files = chain,
                 .args = {due_monday, "d0.cfg"},
                 .exit_code = 2,
                 .shows = {"a run would stop: Fatal: {DU}D64.CFG(1): includes are nested too "
                           "deeply\nerror a run stops here: a run reads includes only 64 levels "
                           "deep\n"}});
  }
  // A pipeline's exit code is its last command's; "||", a quoted "|" and one from a macro's value
  // join no pipeline.
  c.push_back({.name = "pipeline_in_the_runstring_is_a_warning",
               .files = {{"a.cfg", JobWith("a", "daily", "runstring",
                                           "runstring {PROC} @FileName@ | tee -a log")}},
               .args = {due_monday, "a.cfg"},
               .exit_code = 1,
               .shows = {"warning the command is a pipeline (\"|\" at byte ",
                         "/bin/sh gives the exit code of its last command alone"}});
  // The command has a quoted bar in each style and an "||", and the description brings in a third
  // kind through the macro. The last is reported as an unquoted character from a macro, which
  // accounts for exit code 1; the word pipeline must not appear.
  c.push_back(
      {.name = "or_list_quoted_bar_and_a_macros_bar_are_no_pipeline",
       .files = {{"a.cfg", Cfg({"fileecho NEWFILES", "filename {D}files/a.zip", "description x|y",
                                "runstring {PROC} \"a|b\" '|' @Description@ || exit 3",
                                "flagname {D}a.flg", "when daily"})}},
       .args = {due_monday, "a.cfg"},
       .exit_code = 1,
       .shows = {"warning @Description@ puts \"|\" unquoted into the command"},
       .hides = {"pipeline"}});
  // A flag dated the day after the checked one (another run after midnight) marks that day
  // sent too; the day after it sends.
  c.push_back(
      {.name = "flag_dated_the_day_after_marks_that_day_sent",
       .files = {{"a.cfg", Job("a", "daily")}, {"a.flg", ""}},
       .setup =
           [](Sandbox& box) {
             // 5 January 2027 at noon, one day after the checked Monday. In the calendar the 4th
             // and the 5th therefore carry no key, and A starts at the 6th. A fixed date is needed
             // because ages count from the real today.
             struct tm t {};
             t.tm_year = 2027 - 1900;
             t.tm_mon = 0;
             t.tm_mday = 5;
             t.tm_hour = 12;
             t.tm_isdst = -1;
             struct timespec times[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
             utimensat(AT_FDCWD, box.HostPath("a.flg").c_str(), times, 0);
           },
       .args = {due_monday, "--calendar=1", "a.cfg"},
       .exit_code = 0,
       .shows = {"last sent 2027-01-05 12:00, after the checked day: counts as sent\n",
                 "next send 2027-01-06 (Wed)\n", "Jan 2027 [ 4] 5 6 A 7 A 8 A 9 A 10 A\n"}});
  // Control bytes and DEL are shown, never written raw to the terminal.
  c.push_back(
      {.name = "control_bytes_and_del_are_shown_escaped",
       .files = {{"a.cfg", JobWith("a", "daily", "description", "description tab\x01x\x7fy")}},
       .args = {due_monday, "a.cfg"},
       .exit_code = 0,
       .shows = {"description tab^Ax^?y "}});
  // --- The list and the calendar ----------------------------------------------------------------
  // Without -k a run stops at stop.cfg and never reads b.cfg; with -k it goes on and sends it.
  const std::string stop_cfg = Job("c", "fortnightly");
  // The columns are config, echo, schedule, last sent, next send and now. For b.cfg both dates
  // read never: it has no flag yet, and a run that stops at stop.cfg each time will not get to it.
  // The schedule fortnightly is what stops the run.
  c.push_back({.name = "list_shows_not_reached_after_a_config_that_stops_the_run",
               .files = {{"a.cfg", Job("a", "daily")},
                         {"stop.cfg", stop_cfg},
                         {"b.cfg", Job("b", "daily")}},
               .args = {due_monday, "--list", "a.cfg", "stop.cfg", "b.cfg"},
               .exit_code = 2,
               .shows = {"\na.cfg NEWFILES daily never 2027-01-05 (Tue) send\n",
                         "\nb.cfg NEWFILES daily never never not reached\n"}});
  // The same stop with -k: b.cfg now has a next send and would be sent, while the exit code stays
  // 2 for the config that fails.
  c.push_back({.name = "list_with_keep_going_reaches_the_configs_after_a_stop",
               .files = {{"stop.cfg", stop_cfg}, {"b.cfg", Job("b", "daily")}},
               .args = {due_monday, "-k", "--list", "stop.cfg", "b.cfg"},
               .exit_code = 2,
               .shows = {"\nb.cfg NEWFILES daily never 2027-01-05 (Tue) send\n"},
               .hides = {"not reached"}});
  // The list's warnings and errors are read under its table, config by config.
  c.push_back(
      {.name = "list_shows_the_findings_under_its_table",
       .files = {{"a.cfg", Job("a", "daily") + "colour red\n"},
                 {"b.cfg", Job("b", "daily")},
                 {"stop.cfg", stop_cfg}},
       .args = {due_monday, "-k", "--list", "a.cfg", "b.cfg", "stop.cfg"},
       .exit_code = 2,
       .shows = {"\nfindings:\na.cfg\nwarning {DU}A.CFG(7): unknown keyword - COLOUR\n"
                 "stop.cfg\nerror a run stops here: a schedule is daily, weekly DAYS or monthly "
                 "DAYS, unquoted\n\n1 error, 1 warning\n"},
       .hides = {"\nb.cfg\n"}});
  // The summary line "no findings" has no colon, so it does not clash with the hidden text, which
  // is the heading.
  c.push_back({.name = "list_without_findings_has_none_under_its_table",
               .files = {{"a.cfg", Job("a", "daily")}},
               .args = {due_monday, "--list", "a.cfg"},
               .exit_code = 0,
               .hides = {"findings:"}});
  // The row that holds the 1st is named by the month that begins in it, the first row too.
  c.push_back({.name = "calendar_names_a_month_on_the_row_of_its_first_day",
               .files = {{"a.cfg", Job("a", "monthly 1")}},
               .args = {"--date=2026-12-31", "--calendar=6", "a.cfg"},
               .exit_code = 0,
               .shows = {"\nJan 2027 28 29 30 [31] 1 A 2 3\n4 5 6",
                         "\n25 26 27 28 29 30 31\nFeb 2027 1 A 2 3 4 5 6 7\n\n"}});
  // --- The run's log ----------------------------------------------------------------------------
  // Each config's last line other than "held", by the name the run gives it; a line longer than
  // any a run writes, or not in a run's form, is passed over.
  const std::string held = "2027-01-03 10:45:00 {DU}A.CFG held by another run\r\n";
  // For a.cfg the last line that counts is the failure at 10:30. The held line at 10:45 says
  // nothing about the job, the one at 11:00 with 3000 bytes is too long, and the one with control
  // bytes has the wrong form; read as sends, those two would hide the failure. c.cfg has no line
  // at all and shows none.
  c.push_back(
      {.name = "list_with_a_log_shows_each_jobs_last_result",
       .files = {{"a.cfg", Job("a", "daily")},
                 {"b.cfg", Job("b", "daily")},
                 {"c.cfg", Job("c", "daily")},
                 {"run.log",
                  "2027-01-02 10:00:00 {DU}A.CFG sent {D}FILES/A.ZIP to NEWFILES in 0.1 s\r\n"
                  "2027-01-03 09:00:00 {DU}B.CFG marked as sent\r\n"
                  "2027-01-03 10:30:00 {DU}A.CFG failed: fileecho processor returned error "
                  "(exit code 3) in 1.5 s\r\n" +
                      held + "2027-01-03 11:00:00 {DU}A.CFG sent " + std::string(3000, 'x') +
                      "\r\n2027-01-03 11:00:00 {DU}A.CFG sent\x01\xff in 0.1 s\r\n"
                      "garbage \x01\xff\r\n"}},
       .args = {due_monday, "--log", "run.log", "--list", "a.cfg", "b.cfg", "c.cfg"},
       .exit_code = 1,
       .shows = {"\nCONFIG ECHO SCHEDULE LAST SENT LAST RESULT NEXT SEND NOW\n"
                 "a.cfg NEWFILES daily never 2027-01-03 10:30 failed (exit code 3) 2027-01-05 "
                 "(Tue) send\nb.cfg NEWFILES daily never 2027-01-03 09:00 marked as sent "
                 "2027-01-05 (Tue) send\nc.cfg NEWFILES daily never none 2027-01-05 (Tue) send\n",
                 "\na.cfg\nwarning the job's last result in the log is a failure: 2027-01-03 "
                 "10:30 failed (exit code 3)\n\nno errors, 1 warning\n"}});
  // The count starts after the last send. For a.cfg that is 2 January, so the failure of the 1st
  // is out, the two of the 3rd are in, and neither the line that left the job nor the held one
  // adds to them: 2. b.cfg was sent last and has 0, and its block follows without a warning.
  c.push_back(
      {.name = "block_with_a_log_counts_the_failures_since_the_last_send",
       .files = {{"a.cfg", Job("a", "daily")},
                 {"b.cfg", Job("b", "daily")},
                 {"run.log",
                  "2027-01-01 10:00:00 {DU}A.CFG failed: fileecho processor returned error "
                  "(exit code 1) in 0.2 s\r\n"
                  "2027-01-02 10:00:00 {DU}A.CFG sent {D}FILES/A.ZIP to NEWFILES in 0.1 s\r\n"
                  "2027-01-02 10:00:00 {DU}B.CFG sent {D}FILES/B.ZIP to NEWFILES in 0.1 s\r\n"
                  "2027-01-03 10:00:00 {DU}A.CFG failed: fileecho processor returned error "
                  "(exit code 1) in 0.2 s\r\n"
                  "2027-01-03 10:15:00 {DU}A.CFG left: {D}a.flg is locked by a process that is "
                  "not a run; the job is left for a later run\r\n"
                  "2027-01-03 10:30:00 {DU}A.CFG failed: fileecho processor ran longer than 5 "
                  "minutes and was stopped (stopped after 5 minutes) in 300.0 s\r\n" +
                      held}},
       .args = {due_monday, "--log=run.log", "a.cfg", "b.cfg"},
       .exit_code = 1,
       .shows = {"\nlast result 2027-01-03 10:30 failed (stopped after 5 minutes)\nfailures 2 "
                 "since the last send in the log\na run would send:",
                 "\nlast result 2027-01-02 10:00 sent\nfailures 0 since the last send in the "
                 "log\na run would send:",
                 "warning the job's last result in the log is a failure: 2027-01-03 10:30 "
                 "failed (stopped after 5 minutes)\n\nb.cfg\n",
                 "\nno errors, 1 warning\n"}});
  // Only a failure as the last result is a finding. A job that was left is not one, and the
  // failure of b.cfg at 10:00 was made good by the send at 10:30, so the exit code is 0.
  c.push_back({.name = "log_whose_last_results_are_sends_and_left_has_no_findings",
               .files = {{"a.cfg", Job("a", "daily")},
                         {"b.cfg", Job("b", "daily")},
                         {"run.log",
                          "2027-01-03 10:15:00 {DU}A.CFG left: {D}a.flg is locked by a process "
                          "that is not a run; the job is left for a later run\r\n"
                          "2027-01-03 10:00:00 {DU}B.CFG failed: fileecho processor returned "
                          "error (signal TERM) in 0.2 s\r\n"
                          "2027-01-03 10:30:00 {DU}B.CFG sent {D}FILES/B.ZIP to NEWFILES in "
                          "0.1 s\r\n"}},
               .args = {due_monday, "--log", "run.log", "--list", "a.cfg", "b.cfg"},
               .exit_code = 0,
               .shows = {"\na.cfg NEWFILES daily never 2027-01-03 10:15 left 2027-01-05",
                         "\nb.cfg NEWFILES daily never 2027-01-03 10:30 sent 2027-01-05",
                         "\nno findings\n"}});
  // A log that is missing, or no file to read (a directory, a FIFO that no run writes: the
  // check must not wait for one), is a warning; the list then has no LAST RESULT.
  for (const auto& [kind, log] : {std::pair<const char*, const char*>{"missing", "missing.log"},
                                  {"directory", "files"},
                                  {"fifo", "fifo.log"}}) {
    // The directory used is files, which the table test makes for each row, and missing.log is
    // made by nobody. Only the FIFO needs a setup; the others get an empty function, which the
    // test does not call. The kind is wrapped in a string because comparing two char pointers
    // would compare addresses.
    c.push_back(
        {.name = std::string("log_that_cannot_be_read_is_a_warning_") + kind,
         .files = {{"a.cfg", Job("a", "daily")}},
         .setup =
             std::string(kind) != "fifo"
                 ? std::function<void(Sandbox&)>()
                 : [](Sandbox&
                          box) { ASSERT_EQ(mkfifo(box.HostPath("fifo.log").c_str(), 0600), 0); },
         .args = {due_monday, std::string("--log=") + log, "--list", "a.cfg"},
         .exit_code = 1,
         .shows = {std::string("\nthe log\nlog ") + log +
                       "\nwarning the run's log cannot be read: no job's last result is "
                       "known\n\nCONFIG ECHO SCHEDULE LAST SENT NEXT SEND NOW\n",
                   "\nno errors, 1 warning\n"}});
  }
  // The order of the rows does not matter for the results, since each runs as a test of its own
  // with a new sandbox.
  return c;
}

// Gives each test its own sandbox with the check placed in it. Tests pass their arguments through
// Check, which expands them, and expand their expected texts with the same Expand, so both sides
// name the same paths and dates.
class CheckTest : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so no test goes on with check_ still
    // empty. The W32 build has its own tests further down.
    if (CurrentProfile().name != "host") GTEST_SKIP() << "hatchlet-check is run for the host";
    check_ = box_.PlaceProgram(HATCHLET_CHECK_EXE);
  }

  // The sandbox fills in its paths first, then the two dates are worked out from the clock at this
  // call. The dates hold no braces, so the search, which starts from the beginning after each
  // replacement, comes to an end.
  std::string Expand(const std::string& text) const {
    std::string s = box_.Expand(text);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"{TODAY}", IsoDaysAgo(0)},
                                   {"{YESTERDAY}", IsoDaysAgo(1)}}) {
      for (size_t p = s.find(from); p != std::string::npos; p = s.find(from))
        s.replace(p, from.size(), to);
    }
    return s;
  }

  // Runs the check and waits for it. Expanding here lets the rows write --date {YESTERDAY} or a
  // path in the sandbox as an argument.
  RunResult Check(const std::vector<std::string>& args, bool unprivileged = false) {
    RunOptions options;
    for (const std::string& a : args) options.args.push_back(Expand(a));
    options.program = check_;
    options.unprivileged = unprivileged;
    return box_.Run(options);
  }

  Sandbox box_;
  std::string check_;
};

// Joins the fixture with the row as its parameter; GetParam returns the row for the test that is
// running.
class CheckTableTest : public CheckTest, public testing::WithParamInterface<CheckCase> {};

// Sets the sandbox up in a fixed order: files to send, directories, files, ages, then the row's
// own setup. Only then is the snapshot taken and the check run, and the report, the exit code and
// the sandbox are judged.
TEST_P(CheckTableTest, Run) {
  const CheckCase& c = GetParam();
  // The files the jobs send are there, as they are on a node.
  for (const char* name : {"a", "b", "c"}) box_.Write(std::string("files/") + name + ".zip", "zip");
  // Ahead of the files and the ages, since a row may give one of these directories a date.
  for (const std::string& d : c.dirs) box_.MakeDir(d);
  for (const auto& [path, bytes] : c.files) {
    // The bytes are expanded, so a config on disk names real paths in this sandbox; the path
    // itself is relative and taken as it stands.
    box_.Write(path, Expand(bytes));
    // Flag files as runs make them: for their owner and group alone.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".flg") == 0 && !c.flag_readable) {
      // Without this each row with a flag would report that others may read it, which is an error,
      // and the exit codes of 0 and 1 could not be told from it.
      chmod(box_.HostPath(path).c_str(), 0660);
    }
  }
  // After all the writes, as writing a file sets its modification time to now. The chmod above
  // does not disturb it.
  for (const auto& [path, days] : c.aged) box_.SetAgeDays(path, days);
  if (c.setup) c.setup(box_);
  // Taken last, so that nothing the test itself did counts as a change by the check.
  std::string before = Snapshot(box_);

  RunResult r = Check(c.args, c.unprivileged);
  std::string report = Squeezed(r.out);
  // The report is printed as it came, unsqueezed, so that a failure also shows the alignment. None
  // of these expectations ends the test, so one run lists everything that is wrong with a row.
  EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
  for (const std::string& line : c.shows) {
    // The expected text is expanded but not squeezed, and must therefore be written with single
    // blanks and without indentation.
    EXPECT_NE(report.find(Expand(line)), std::string::npos) << "missing: " << Expand(line) << "\n"
                                                            << r.out;
  }
  for (const std::string& text : c.hides) {
    EXPECT_EQ(report.find(Expand(text)), std::string::npos) << "present: " << Expand(text);
  }
  // Nothing run, made, changed or deleted.
  EXPECT_FALSE(box_.Exists("proc.log"));
  // proc.log catches a processor that was started; this catches the rest, such as a flag created
  // or dated, or a mode changed.
  EXPECT_EQ(Snapshot(box_), before);
}

// Registers a test for each row. The row's name ends the test's name, so a single row can be
// picked with a filter, and moving rows about does not rename them.
INSTANTIATE_TEST_SUITE_P(Table, CheckTableTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<CheckCase>& info) {
                           return info.param.name;
                         });

// The layout itself: columns aligned within a block, CR LF line ends, the summary last.
TEST_F(CheckTest, ReportLayoutByteForByte) {
  // The file to send is there, so the unknown keyword remains the one finding. The runstring uses
  // true instead of the sandbox's processor, which keeps a path of varying length out of the
  // command rows.
  box_.Write("files/n.txt", "list");
  box_.Write("a.cfg", Expand(Cfg({"fileecho NEWFILES", "filename files/n.txt",
                                  "description Daily list", "runstring true @FileEcho@",
                                  "flagname {D}a.flg", "when weekly Mon Thu", "colour blue"})));
  RunResult r = Check({"--date", "2027-01-05", "a.cfg"});
  EXPECT_EQ(r.exit_code, 1);
  // The values with a note stand in a column as wide as the widest of them, up to 40 bytes.
  const std::string flag = Expand("{D}a.flg");
  // Apart from the flag's path, the widest value with a note is "true @FileEcho@" with 15 bytes;
  // "weekly Mon Thu" has 14. A path of more than 40 bytes is left out of the reckoning, and the
  // column falls back to 15.
  const size_t width = flag.size() <= 40 ? flag.size() : std::string("true @FileEcho@").size();
  // Builds a row from two blanks, the label filled up to 13 bytes and the value, so values start
  // after 15 bytes: "due" gets 10 blanks behind it. A row without a note has no blanks at its end.
  auto row = [&](const std::string& label, const std::string& value, const std::string& note) {
    std::string line = "  " + label + std::string(13 - label.size(), ' ') + value;
    if (note.empty()) return line;
    // The sizes are unsigned, so the difference is taken only when the value is narrower than the
    // column. A wider one, such as a long flag path, is followed by the two blanks alone.
    return line + std::string(value.size() < width ? width - value.size() : 0, ' ') + "  " + note;
  };
  // The whole output is compared, so a changed heading, blank line or summary fails here even
  // where the table would let it pass.
  EXPECT_EQ(r.out, Lines({
                       "hatchlet-check [LNX] v" HATCHLET_VERSION
                       ": what a run on 2027-01-05 (Tue) would do",
                       "",
                       "a.cfg",
                       row("fileecho", "NEWFILES", Expand("{DU}A.CFG(1)")),
                       row("filename", "files/n.txt", Expand("{DU}A.CFG(2)")),
                       row("description", "Daily list", Expand("{DU}A.CFG(3)")),
                       row("runstring", "true @FileEcho@", Expand("{DU}A.CFG(4)")),
                       row("flagname", flag, Expand("{DU}A.CFG(5)")),
                       row("when", "weekly Mon Thu", Expand("{DU}A.CFG(6)")),
                       row("due", "2027-01-05 (Tue): no", ""),
                       row("next due", "2027-01-07 (Thu)", ""),
                       row("next send", "2027-01-07 (Thu)", ""),
                       row("flag file", flag, "never sent"),
                       row("command", "true NEWFILES", ""),
                       row("processor", "true", "the interpreter's own command"),
                       row("starts", "through /bin/sh", ""),
                       row("a run would", "skip: not due (\"nothing to send today\")", ""),
                       row("warning", Expand("{DU}A.CFG(7): unknown keyword - COLOUR"), ""),
                       "",
                       "no errors, 1 warning",
                   }));
}

// Weeks from Monday, the checked day bracketed, each day from it on marked with the jobs a run
// would send on it, a row named by the month that begins in it, and the keys explained.
TEST_F(CheckTest, CalendarOfAWeeklyAndAMonthlyJob) {
  box_.Write("a.cfg", Expand(Job("a", "weekly Mon Thu")));
  box_.Write("b.cfg", Expand(Job("b", "monthly 15 1")));
  box_.Write("c.cfg", Expand(JobWith("c", "daily", "when", "")));
  // 15 April 2027 is a Thursday, so both schedules fall on the checked day. c.cfg has no when
  // line: it gets a key and an explanation but no day.
  RunResult r = Check({"--date", "2027-04-15", "--calendar=3", "a.cfg", "b.cfg", "c.cfg"});
  size_t at = r.out.find("calendar");
  ASSERT_NE(at, std::string::npos) << r.out;
  // Cuts from the heading of the calendar to the last empty line of the output, which stands
  // before the summary. Adding 4 keeps that empty line, and the "" that closes the expected list
  // stands for it.
  std::string calendar = r.out.substr(at, r.out.rfind("\r\n\r\n") + 4 - at);
  // Monday the 12th has no A although the schedule names it, because days before the checked one
  // are left unmarked. The two keys on the 15th make each column 7 bytes wide, and the last row is
  // named May for the 1st, where B is due.
  EXPECT_EQ(calendar, Lines({"calendar    Mo     Tu     We     Th     Fr     Sa     Su",
                             "Apr 2027    12     13     14    [15]AB  16     17     18",
                             "            19 A   20     21     22 A   23     24     25",
                             "May 2027    26 A   27     28     29 A   30      1 B    2", "",
                             "  A  a.cfg  weekly Mon Thu", "  B  b.cfg  monthly 15 1",
                             "  C  c.cfg  no when line: never due", ""}));
}

TEST_F(CheckTest, CalendarOfFourWeeksByDefaultAndOfJobsNeverDue) {
  box_.Write("a.cfg", Expand(Job("a", "monthly 31")));
  box_.Write("b.cfg", Expand(Job("b", "weekly mon,fri")));
  // No number is given with --calendar, so four rows are drawn. 1 April 2027 is a Thursday, and
  // the first row starts at Monday 29 March but is named for April.
  RunResult r = Check({"--date=2027-04-01", "--calendar", "a.cfg", "b.cfg"});
  size_t at = r.out.find("calendar");
  ASSERT_NE(at, std::string::npos) << r.out;
  std::string calendar = r.out.substr(at, r.out.rfind("\r\n\r\n") + 4 - at);
  // April has no 31st, so a.cfg marks nothing in these weeks, yet it is not called never due as
  // b.cfg is. With no day marked the columns are 6 bytes wide, one less than in the test above.
  EXPECT_EQ(calendar,
            Lines({"calendar    Mo    Tu    We    Th    Fr    Sa    Su",
                   "Apr 2027    29    30    31   [ 1]    2     3     4",
                   "             5     6     7     8     9    10    11",
                   "            12    13    14    15    16    17    18",
                   "            19    20    21    22    23    24    25", "",
                   "  A  a.cfg  monthly 31", "  B  b.cfg  weekly mon,fri: never due", ""}));
}

// A lock held on the flag file at the moment, asked without taking it: a run's write lock holds
// the job; a reader's read lock leaves it, and fails the config: an error.
TEST_F(CheckTest, LocksHeldOnTheFlagFileNow) {
  box_.Write("files/a.zip", "zip");
  box_.Write("a.cfg", Expand(Job("a", "daily")));
  box_.Write("a.flg", "");
  // Takes the read permission from others, as the table test does; otherwise the error about it
  // would appear beside the one about the lock.
  chmod(box_.HostPath("a.flg").c_str(), 0660);
  box_.SetAgeDays("a.flg", 3);
  struct Case {
    short type;
    // fcntl grants a write lock only on a descriptor open for writing and a read lock only on one
    // open for reading, so each kind of lock comes with its mode.
    int open_mode;
    const char* shows;
  };
  for (const Case& c :
       {Case{F_WRLCK, O_RDWR, "a run would skip: \"a.zip is being sent by another run\"\n"},
        Case{F_RDLCK, O_RDONLY,
             "a run would leave, and fail: Warning: {FLAG} is locked by a process that is not a "
             "run; the job is left for a later run\nerror a process that is not a run holds a "
             "read lock on the flag file now: a run leaves the job for a later run and ends with "
             "exit code 255\n"}}) {
    int fd = open(box_.HostPath("a.flg").c_str(), c.open_mode);
    ASSERT_GE(fd, 0);
    // Zeroing matters: start and length 0 cover the whole file to its end, and l_pid has to be 0
    // for the lock command used below.
    struct flock lock {};
    lock.l_type = c.type;
    lock.l_whence = SEEK_SET;
    // This kind of lock belongs to the open file and not to the process, so it lasts until the
    // descriptor is closed. It has to be held for the whole of the check, which is why close comes
    // after it.
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
    RunResult r = Check({"--date=2027-01-04", "a.cfg"});
    close(fd);
    // The path is filled in by hand because {FLAG} is a word of this test alone; the write lock's
    // text does not hold it.
    std::string shows = c.shows;
    if (shows.find("{FLAG}") != std::string::npos) {
      shows.replace(shows.find("{FLAG}"), 6, box_.HostPath("a.flg"));
    }
    EXPECT_NE(Squeezed(r.out).find(shows), std::string::npos) << r.out;
    // The exit code is pinned for the reader's lock, which is an error. For a job being sent by
    // another run the test looks at the report line alone.
    if (c.type == F_RDLCK) {
      EXPECT_EQ(r.exit_code, 2) << r.out;
    }
  }
}

// --list: a line per job, in columns as wide as their widest cell.
TEST_F(CheckTest, ListOfTheJobs) {
  box_.Write("files/a.zip", "zip");
  box_.Write("files/b.zip", "zip");
  box_.Write("a.cfg", Expand(Job("a", "daily")));
  box_.Write("b.cfg", Expand(Job("b", "weekly Fri")));
  box_.Write("b.flg", "");
  chmod(box_.HostPath("b.flg").c_str(), 0660);
  // 31 December 2026 at 09:30 local time, a Thursday. The next Friday after the checked Monday is
  // 8 January, so the row of b.cfg shows both dates and a job that is not due.
  struct tm t {};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 31;
  t.tm_hour = 9;
  t.tm_min = 30;
  t.tm_isdst = -1;
  struct timespec times[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, box_.HostPath("b.flg").c_str(), times, 0), 0);
  RunResult r = Check({"--date=2027-01-04", "--list", "a.cfg", "b.cfg"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  auto row = [](std::vector<std::string> cells) {
    // The widest cells are CONFIG with 6 bytes, NEWFILES with 8, "weekly Fri" with 10 and the two
    // dates with 16 each.
    const size_t widths[] = {6, 8, 10, 16, 16};
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
      line += cells[i];
      // Two blanks part the columns. The last cell is not filled up, so no line ends in blanks,
      // and widths needs no entry for it.
      if (i + 1 < cells.size()) line += std::string(widths[i] + 2 - cells[i].size(), ' ');
    }
    return line;
  };
  EXPECT_EQ(r.out, Lines({"hatchlet-check [LNX] v" HATCHLET_VERSION
                          ": what a run on 2027-01-04 (Mon) would do",
                          "", row({"CONFIG", "ECHO", "SCHEDULE", "LAST SENT", "NEXT SEND", "NOW"}),
                          row({"a.cfg", "NEWFILES", "daily", "never", "2027-01-05 (Tue)", "send"}),
                          row({"b.cfg", "NEWFILES", "weekly Fri", "2026-12-31 09:30",
                               "2027-01-08 (Fri)", "skip: not due"}),
                          "", "no findings"}));
}

// Keys for 62 configs, then one shared by all after them.
TEST_F(CheckTest, CalendarKeysOfManyConfigs) {
  std::vector<std::string> args = {"--date=2027-01-04", "--calendar=1"};
  // The keys are 26 capitals, 26 small letters and 10 digits, 62 in all. The 63rd config is the
  // first to get the shared one.
  for (int i = 1; i <= 63; ++i) {
    std::string name = "c" + std::to_string(i);
    box_.Write(name + ".cfg", Expand(Job(name, "daily")));
    args.push_back(name + ".cfg");
  }
  RunResult r = Check(args);
  // Daily jobs are due on the checked day, so its cell lists the keys in the order of the
  // arguments. The blank at the end shows that nothing follows the plus sign.
  EXPECT_NE(r.out.find("[ 4]ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+ "),
            std::string::npos)
      << r.out.substr(r.out.find("calendar"));
  // The last key of its own goes to c62 and the plus to c63. The texts are looked for unsqueezed,
  // with the two blanks on each side of a key.
  EXPECT_NE(r.out.find("\r\n  9  c62.cfg  daily\r\n  +  c63.cfg  daily\r\n"), std::string::npos);
}

// A check takes no lock: a run of hatchlet while a check of the same job is under way sends
// the job, and the check, which has been looking at the flag file all along, changed nothing.
TEST_F(CheckTest, RunWhileACheckIsUnderWayIsNotHeldUp) {
  box_.Write("a.cfg", Expand(Job("a", "daily")));
  // Enough output to fill the pipe that the test does not read yet: the check waits mid-report.
  RunOptions options;
  options.program = check_;
  // 255 is the most a run takes; one more would bring in the stop for too many configs. Naming the
  // same config again and again gives as many blocks without as many files.
  options.args = std::vector<std::string>(255, "a.cfg");
  Running check = box_.Start(options);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // A process blocked on a full pipe is still alive. If it had ended already, the run below would
  // not overlap with it and the test would prove nothing.
  ASSERT_TRUE(Sandbox::StillRunning(check)) << "the check did not wait for its reader";

  // The run itself, not the check, while the check is still in the middle of its report. It must
  // get its lock, create the flag and start the processor.
  RunResult run = box_.Run({"a.cfg"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_NE(run.out.find("creating flag"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("is being sent by another run"), std::string::npos) << run.out;
  EXPECT_TRUE(box_.DatedToday("a.flg"));
  EXPECT_EQ(box_.ProcessorLog(), Expand("{D}files/a.zip NEWFILES\n"));

  // Reads what the check still has to write, which lets it go on and end. Exit code 1 comes from
  // warnings, among them the flag file shared by so many blocks.
  RunResult r = Sandbox::Wait(check);
  EXPECT_EQ(r.exit_code, 1) << r.out.substr(0, 2000);
  // Still the one line of the run: the check finished its 255 blocks without starting a processor.
  EXPECT_EQ(box_.ProcessorLog(), Expand("{D}files/a.zip NEWFILES\n"));
}

// The W32 check reads files as the W32 run does (a lone LF ends a line as in every build),
// cmd.exe reads the command, and it takes the run's options as the host check does.
TEST(CheckW32Test, LineFeedLinesCmdQuotingAndTheRunsOptions) {
  // The table covers the host build and this test the W32 one; under other profiles it is skipped,
  // as it is when the program has not been built beside the run.
  if (CurrentProfile().name != "w32") GTEST_SKIP() << "the W32 build's rules";
  fs::path exe = fs::path(CurrentProfile().exe).parent_path() / "hatchlet-check.exe";
  if (!fs::exists(exe)) GTEST_SKIP() << "no " << exe;
  Sandbox box;
  std::string check = box.PlaceProgram(exe.string());
  // An LF-only file is read line by line: its job is complete, each value located on its line.
  box.Write("lf.cfg", box.Expand("fileecho NEWFILES\nfilename {D}files\\lf.zip\n"
                                 "description Unix\nrunstring {PROC} @FileName@\n"
                                 "flagname {D}lf.flg\nwhen daily\n"));
  // Stops a run at once: with -k the check goes on to the configs after it, as the run would.
  box.Write("stop.cfg", Lines({"when daily", "fileecho NEWFILES"}));
  // cmd.exe replaces %names% inside double quotes too, so quoting the macro does not help against
  // a percent sign. The expected warning therefore names a character that is inside quotes, where
  // the host check would be content.
  box.Write(
      "q.cfg",
      box.Expand(Lines({"fileecho NEWFILES", "filename {D}files\\q.zip", "description 100% & more",
                        "runstring {PROC} \"@Description@\"", "flagname {D}q.flg", "when daily"})));
  std::string before = Snapshot(box);
  RunOptions options;
  options.program = check;
  // The config that fails comes first, so that the lines expected of the other two also prove that
  // -k is obeyed. Exit code 2 is owed to stop.cfg alone.
  options.args = {"--date=2027-01-04", "-k", "stop.cfg", "q.cfg", "lf.cfg"};
  RunResult r = box.Run(options);
  std::string report = Squeezed(r.out);
  EXPECT_EQ(r.exit_code, 2) << r.out;
  // The elements are made strings outright so that the list has a single type to loop over. The
  // line numbers 5 and 6 for lf.cfg show that each lone line feed was counted as the end of a
  // line.
  for (const std::string& line :
       {std::string("warning @Description@ puts \"%\" and \"&\" inside \"...\" into the command; "
                    "keep them out of the value\n"),
        box.Expand("when daily {DU}LF.CFG(6)\n"), box.Expand("flagname {D}lf.flg {DU}LF.CFG(5)\n"),
        std::string("a run would fail: Fatal: filename not defined\n"),
        box.Expand("a run would send: {PROC} {D}files\\lf.zip\n")}) {
    EXPECT_NE(report.find(line), std::string::npos) << "missing: " << line << "\n" << r.out;
  }
  EXPECT_EQ(report.find("LF byte"), std::string::npos) << r.out;
  EXPECT_FALSE(box.Exists("proc.log"));
  EXPECT_EQ(Snapshot(box), before);

  // Its help names the text manual that the zip places beside it.
  options.args = {"--help"};
  r = box.Run(options);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("-k, --keep-going"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("hatchlet-check.txt"), std::string::npos) << r.out;
}

// The W32 check against the W32 run, each on the same files: where the run opens the flag, what
// another program holding it open or locked makes of the job, COMSPEC, and cmd.exe's quotes.
class CheckW32RunTest : public testing::Test {
 protected:
  // Both programs have to lie beside the run: the check, and the helper that sets the environment
  // and holds files. Without either, the tests are skipped rather than failed.
  void SetUp() override {
    if (CurrentProfile().name != "w32") GTEST_SKIP() << "the W32 build's rules";
    fs::path dir = fs::path(CurrentProfile().exe).parent_path();
    for (const char* name : {"hatchlet-check.exe", "w32_helper.exe"}) {
      if (!fs::exists(dir / name)) GTEST_SKIP() << "no " << (dir / name);
    }
    check_ = box_.PlaceProgram((dir / "hatchlet-check.exe").string());
    helper_ = box_.PlaceProgram((dir / "w32_helper.exe").string());
    box_.Write("files/a.zip", "zip");
  }
  // Runs after a failed assertion as well, so a helper that still holds the flag does not outlive
  // its test. The negative pid sends the signal to the whole process group.
  void TearDown() override {
    if (holder_.pid > 0) {
      kill(-holder_.pid, SIGKILL);
      Sandbox::Wait(holder_);
    }
  }

  // Overwrites a.cfg, so a test can call it again to change the job. Backslashes are used in
  // filename, as "/" is no separator to this build.
  void WriteJob(const std::string& flagname, const std::string& runstring = "{PROC} @FileName@") {
    box_.Write("a.cfg", box_.Expand(Lines({"fileecho NEWFILES", "filename {D}files\\a.zip",
                                           "description Daily", "runstring " + runstring,
                                           "flagname " + flagname, "when daily"})));
  }
  // The check or the run (program ""), through the helper with an environment setting when one
  // is given, since wine hands no COMSPEC of this machine's on.
  RunResult Start(const std::string& program, const std::string& setting = "") {
    RunOptions options;
    options.args = {"a.cfg"};
    options.program = program;
    // With a setting the helper is the program started, and it gets the setting, the path of the
    // real program and the config. An empty program name means the run, which then has to be named
    // outright.
    if (!setting.empty()) {
      std::string exe = box_.ProgramPath(program.empty() ? "bin/hatchlet.exe" : program);
      options.args = {"env", setting, exe, "a.cfg"};
      options.program = helper_;
    }
    return box_.Run(options);
  }
  RunResult Check(const std::string& setting = "") { return Start(check_, setting); }
  RunResult RunIt(const std::string& setting = "") { return Start("", setting); }
  // Another process that holds the flag ("open" or "lock") until the test ends it.
  void Hold(const std::string& how, const std::string& flag) {
    RunOptions options;
    options.program = helper_;
    options.args = {how, box_.ProgramPath(flag)};
    holder_ = box_.Start(options);
    std::string out;
    // The helper prints "held" once it has the file. Going on sooner would let the check look
    // before the hold is in place. Up to 600 waits of a tenth of a second give it about a minute,
    // and the word may arrive in pieces, so the output is gathered.
    for (int waited = 0; out.find("held") == std::string::npos && waited < 600; ++waited) {
      struct pollfd pfd = {holder_.out_fd, POLLIN, 0};
      char buf[64];
      if (poll(&pfd, 1, 100) <= 0) continue;
      ssize_t n = read(holder_.out_fd, buf, sizeof buf);
      // The helper closed its output or ended, so there is no point in waiting on; the assertion
      // below then fails.
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    ASSERT_NE(out.find("held"), std::string::npos) << "the helper did not hold " << flag;
  }
  // Ends the holder and waits until it is gone, so that the next step finds the flag no longer
  // held by it.
  void LetGo() {
    kill(-holder_.pid, SIGKILL);
    Sandbox::Wait(holder_);
  }
  std::string Report(const RunResult& r) const { return Squeezed(r.out); }
  // Compares in squeezed form like the table test, but expands the sandbox's placeholders only;
  // {TODAY} and {YESTERDAY} are not known here.
  void ExpectShows(const RunResult& r, const std::string& text) const {
    EXPECT_NE(Report(r).find(box_.Expand(text)), std::string::npos)
        << "missing: " << box_.Expand(text) << "\n"
        << r.out;
  }

  Sandbox box_;
  std::string check_;
  std::string helper_;
  Running holder_;
};

// "/" is no separator to the build, so flags/x.flg is a bare name completed with the program's
// directory; the system then opens flags\x.flg there. The check shows that name and judges the
// file the system opens: without bin\flags the run stops, with it the run sends.
TEST_F(CheckW32RunTest, FlagNameWithASlashIsJudgedWhereTheRunOpensIt) {
  // The same config is checked and run twice, first without and then with the directory, so each
  // forecast is followed by the run it speaks of.
  WriteJob("flags/x.flg");
  RunResult check = Check();
  EXPECT_EQ(check.exit_code, 2) << check.out;
  ExpectShows(check, "flag file {P}flags/x.flg never sent\n");
  ExpectShows(check, "a run would stop: Fatal: Unable to create file {P}flags/x.flg\n");
  RunResult run = RunIt();
  // A run that stops ends with 255, where the check reports the same stop with 2. The text of the
  // message is the same in both.
  EXPECT_EQ(run.exit_code, 255) << run.out;
  EXPECT_NE(run.out.find(box_.Expand("Fatal: Unable to create file {P}flags/x.flg\r\n")),
            std::string::npos)
      << run.out;

  // bin is the directory the program lies in, so this is the place the completed name leads to
  // once the system takes "/" for a separator.
  box_.MakeDir("bin/flags");
  check = Check();
  EXPECT_EQ(check.exit_code, 1) << check.out;  // the warning of a bare name
  ExpectShows(check, "a run would send: {PROC} {D}files\\a.zip\n");
  run = RunIt();
  EXPECT_EQ(run.exit_code, 0) << run.out;
  // Settles where the flag went: into the directory below the program's, not into a file with a
  // slash in its name.
  EXPECT_TRUE(box_.DatedToday("bin/flags/x.flg")) << run.out;
  EXPECT_EQ(box_.ProcessorLog(), box_.Expand("{D}files\\a.zip\n"));
}

// A program that holds the flag open and shares no writing leaves the job, in the check as in
// the run; a LockFileEx lock the check cannot see without taking a lock, and its row says so.
TEST_F(CheckW32RunTest, FlagHeldOpenOrLockedByAnotherProgram) {
  WriteJob("{D}a.flg");
  box_.Write("a.flg", "");
  box_.SetAgeDays("a.flg", 3);
  // One text for the check and the run, which must agree word for word; the check adds what the
  // run would make of it.
  const std::string left = "{D}a.flg is in use by another program; the job is left for a later run";
  Hold("open", "a.flg");
  // Taken once the helper holds the file, so that only the check can account for a difference.
  std::string before = Snapshot(box_);
  RunResult check = Check();
  // The job is left with a warning, so the check ends with 1, while the run, which did not send a
  // job that was due, ends with 255.
  EXPECT_EQ(check.exit_code, 1) << check.out;
  ExpectShows(check, "a run would leave, and fail: Warning: " + left + "\n");
  ExpectShows(check, "\nwarning " + left + "\n");
  EXPECT_EQ(Snapshot(box_), before);
  RunResult run = RunIt();
  EXPECT_EQ(run.exit_code, 255) << run.out;
  EXPECT_NE(run.out.find(box_.Expand("Warning: " + left + "\r\n")), std::string::npos) << run.out;
  LetGo();

  Hold("lock", "a.flg");
  before = Snapshot(box_);
  check = Check();
  // The lock goes unseen, so there is no finding and the forecast is a send. The row about the
  // lock is what tells the reader that this forecast has a gap.
  EXPECT_EQ(check.exit_code, 0) << check.out;
  ExpectShows(check,
              "lock cannot tell this system shows a lock only to a process that takes "
              "one, which a check never does\n");
  ExpectShows(check, "a run would send:");
  EXPECT_EQ(Snapshot(box_), before);
  run = RunIt();
  // The run does try to take the lock, finds it taken and treats the holder as another run: it
  // skips the job and ends with 0, unlike the file held open above.
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_NE(run.out.find("a.zip is being sent by another run"), std::string::npos) << run.out;
  LetGo();
  // Nobody holds it: the row stays, since the check cannot tell that either.
  check = Check();
  ExpectShows(check, "lock cannot tell");
  // Neither of the two runs got as far as the processor, and the checks do not start it.
  EXPECT_FALSE(box_.Exists("proc.log"));
}

// Without COMSPEC, or with one that names no file, every send fails; the check says so.
TEST_F(CheckW32RunTest, ComspecUnsetOrNamingNoFileFailsEverySend) {
  WriteJob("{D}a.flg");
  const std::string nowhere = box_.ProgramPath("nosuch\\cmd.exe");
  struct Case {
    std::string setting;
    std::string shows;
  };
  // A setting with nothing after the equals sign counts as COMSPEC not being set. The second case
  // gives a path under the sandbox where there is no file, and the report must repeat that path.
  for (const Case& c : {Case{"COMSPEC=", "COMSPEC is not set"},
                        Case{"COMSPEC=" + nowhere, "COMSPEC names no file: " + nowhere}}) {
    SCOPED_TRACE(c.setting);
    RunResult check = Check(c.setting);
    EXPECT_EQ(check.exit_code, 2) << check.out;
    ExpectShows(check, "starts through %COMSPEC% " + c.shows + "\n");
    ExpectShows(check,
                "error a run stops here with \"Fatal: fileecho processor returned "
                "non-zero exitcode\": " +
                    c.shows);
    RunResult run = RunIt(c.setting);
    EXPECT_EQ(run.exit_code, 255) << run.out;
    EXPECT_NE(run.out.find("Fatal: fileecho processor returned non-zero exitcode"),
              std::string::npos)
        << run.out;
    // A failed send leaves no flag behind. The second case relies on it too, as a flag dated today
    // would have the job skipped before its command was tried.
    EXPECT_FALSE(box_.Exists("a.flg"));
  }
  // The control: with the environment left alone, the same config has no findings and the
  // interpreter is named with its path.
  RunResult check = Check();
  EXPECT_EQ(check.exit_code, 0) << check.out;
  ExpectShows(check, "starts through %COMSPEC% C:\\windows\\system32\\cmd.exe\n");
}

// cmd.exe /c takes the first and the last quote away from a command that begins with a quote
// and holds more than two; "call" in front keeps it whole.
TEST_F(CheckW32RunTest, CommandThatCmdWouldManglePointsToCall) {
  // The two blanks of layout are squeezed away, so the warning is one line from its first word to
  // the example at the end.
  const std::string warning =
      "warning cmd.exe /c takes away the first and the last quote of a command that begins with "
      "a quote and holds more than two, and runs what is left: begin it with call, as in "
      "call \"...\"\n";
  // Not ended by a quote, so that the reader keeps its quotes: a value in quotes loses them.
  WriteJob("{D}a.flg", "\"{PROC}\" \"@FileName@\" x");
  RunResult check = Check();
  EXPECT_EQ(check.exit_code, 1) << check.out;
  ExpectShows(check, warning);
  RunResult run = RunIt();
  // The run proves the warning right: the command fails, and the processor has left no log.
  EXPECT_EQ(run.exit_code, 255) << run.out;
  EXPECT_FALSE(box_.Exists("proc.log")) << run.out;

  // The command no longer begins with a quote, so cmd.exe takes none away. The log shows the
  // quotes around the file name and the x behind it just as they were written.
  WriteJob("{D}a.flg", "call \"{PROC}\" \"@FileName@\" x");
  check = Check();
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_EQ(Report(check).find("takes away the first"), std::string::npos) << check.out;
  run = RunIt();
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(box_.ProcessorLog(), box_.Expand("\"{D}files\\a.zip\" x\n"));
}

}  // namespace
}  // namespace e2e
