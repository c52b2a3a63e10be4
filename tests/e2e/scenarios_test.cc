// One table of whole runs: config bytes, flag files with chosen dates, the processor's exit
// code, and what must come out: standard output byte for byte, the exit code, the flag files
// and what the processor was asked to do. The same rows run against every build through its
// profile; a row that only one build can show names that build.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

// kTodayKept: dated today, with the bytes it had before the run.
enum class Flag { kAbsent, kToday, kTodayEmpty, kTodayKept, kNotToday };

// One row of the table. ScenarioTest writes the files, dates them, runs the program in a fresh
// sandbox and compares what the row foretells. Strings with placeholders such as {D} stay
// unexpanded here, because the values belong to a sandbox that exists only while the row runs.
// Rows name their fields with designated initializers, which C++ accepts only in declaration
// order, so a field moved here breaks rows that set it beside its neighbours.
struct Scenario {
  std::string name;
  // The bytes are expanded before they are written, the path is not, except that a leading "{W}"
  // puts the file into the working directory. A directory is made by naming a file in it, as
  // "flags/keep" does.
  std::vector<std::pair<std::string, std::string>> files;  // relative path, bytes
  // Applied after the files are written, since a write would date them anew. A path that is not
  // among the files is made empty first. 0 is today, and a negative number lies ahead: -1 is
  // tomorrow.
  std::vector<std::pair<std::string, int>> aged;           // relative path, days ago
  std::vector<std::string> args;
  std::string out;
  // The rows know three values: 0 for a run without a stop, 254 for the usage after a refused or
  // missing argument, and 255 for a run in which a config stopped, also when -k let it go on.
  int exit_code = 0;
  // What is not listed here is not looked at, so a row that must show that no flag was made has to
  // list it as kAbsent.
  std::vector<std::pair<std::string, Flag>> after;
  // An empty string is a check of its own: it demands that proc.log does not exist. A row whose
  // processor runs must therefore give its log or set ignore_log.
  std::string log;          // what the processor recorded; "" when it must not have run
  bool ignore_log = false;  // the processor ran, but what it recorded tells nothing
  int processor_exit = 0;
  // These lines run after the processor has recorded its arguments: the row whose script kills
  // itself here still expects its log.
  std::string processor_extra;  // more lines for the processor, in its own script language
  // Compared with the name of the current profile; a row for another build is skipped, not failed.
  // If both this and except named the same build, the row would run nowhere.
  std::string only;             // a profile name, or "" for every build
  std::string except;           // a profile name that does not run the row
  // Used as it stands only while work_dir_length is 0; otherwise the directory made by LongWorkDir
  // takes its place.
  std::string work_dir;         // where the program runs, relative to the sandbox
  // Makes work_dir long enough that the program sees it as a path of this many bytes.
  int work_dir_length = 0;
  // A limit on processes holds for the bare program alone, so a row that sets one is skipped in a
  // profile that is not native.
  Limits limits;
  bool unprivileged = false;
  // Paths relative to the sandbox, "" being the sandbox directory itself. A flag is made by the
  // run's own user, so the directory it goes to has to be handed over here, or the run stops at
  // the flag before it starts a processor.
  std::vector<std::string> run_users_own;  // given to the user an unprivileged run takes
};

// A config file: lines ended by CR LF.
std::string Cfg(const std::vector<std::string>& lines) { return Lines(lines); }

// The lines of a complete job named `name` with the given schedule.
std::vector<std::string> JobLines(const std::string& name, const std::string& when) {
  return {"fileecho NEWFILES",
          "filename {D}files{S}" + name + ".zip",
          "description Daily",
          "runstring {PROC} @FileName@ @FileEcho@ @Description@",
          "flagname {D}" + name + ".flg",
          "when " + when};
}

std::string Job(const std::string& name, const std::string& when) {
  return Cfg(JobLines(name, when));
}

// Output of a job that runs and is marked done, after its "parsing config" line.
std::vector<std::string> Sent(const std::string& name) {
  // The carriage return belongs to what the program prints once the processor has ended, whatever
  // the result: a failure shows as "\rFatal: ..." in the same place. The empty last string becomes
  // the blank line that closes a config's output.
  return {"  sending file {D}files{S}" + name + ".zip", "\r  creating flag {D}" + name + ".flg",
          "done!", ""};
}

// Fits a config whose file, flag and name share one stem. A row where they differ puts its own
// "parsing config" line before Sent, or spells the lines out.
std::vector<std::string> Done(const std::string& name) {
  std::vector<std::string> lines = {"  parsing config " + name + ".cfg"};
  for (const std::string& l : Sent(name)) lines.push_back(l);
  return lines;
}

// The text is the same whether the schedule names another day, the "when" line is missing, or a
// day was missed without --catch-up. A job whose schedule holds but whose flag is dated today
// prints another line, "had been already sent today".
std::vector<std::string> NotDue(const std::string& name) {
  return {"  parsing config " + name + ".cfg", "  nothing to send today", ""};
}

// The three arguments of the runstring in JobLines after their macros are expanded. The processor
// ends its record with a lone LF, unlike the CR LF of the program's own output. Two sends append
// two records, so rows add these strings up in the order of the sends.
std::string Log(const std::string& name) { return "{D}files{S}" + name + ".zip NEWFILES Daily\n"; }

// Puts the banner before the parts and ends each line with CR LF. The closing kLeak line is not
// added here, because a run that a stop ends does not print it: rows must name it as their last
// part when the run reaches its end.
std::string Out(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> lines = {"{BANNER}"};
  for (auto& p : parts) lines.insert(lines.end(), p.begin(), p.end());
  return Lines(lines);
}

// Printed when the run gets past its last config, also after a failure under -k. Its absence from
// a row's output therefore shows that the run ended early, and it is absent after the usage too.
const std::string kLeak = "[memory leak = 0]";
const std::string kUsage = "{USAGE}";

// Turns a schedule and one yes or no into a full row: the answer decides the output, the flag and
// the log together, so a schedule read wrongly shows in three places.
std::vector<Scenario> ScheduleRows() {
  struct Row {
    const char* name;
    const char* when;
    bool due;
  };
  // The rows that are not due are still accepted as schedules: "weekly" without a day, "weekly 7"
  // and "monthly 0" match no day but do not stop the run. The comma list names today and is still
  // not due, since a comma does not part two days, while a tab does. With a leading zero, the 15th
  // is written 015 and still means 15.
  const Row rows[] = {
      {"daily", "daily", true},
      {"daily_with_words_after", "daily anything", true},
      {"schedule_words_any_case", "Weekly {OTHER_WD} {TODAY_WD}", true},
      {"weekly_other_day", "weekly {OTHER_WD}", false},
      {"weekly_alone", "weekly", false},
      {"monthly_alone", "monthly", false},
      {"weekly_seven", "weekly 7", false},
      {"weekly_comma_list", "weekly {OTHER_WD},{TODAY_WD}", false},
      {"monthly_zero", "monthly 0", false},
      {"monthly_today", "monthly {OTHER_MD} {TODAY_MD}", true},
      {"monthly_leading_zero", "monthly 0{TODAY_MD}", true},
      {"monthly_other_day", "monthly {OTHER_MD}", false},
      {"monthly_tab_separated", "monthly\t{OTHER_MD}\t{TODAY_MD}", true},
  };
  std::vector<Scenario> out;
  for (const Row& r : rows) {
    Scenario s;
    // The prefix keeps these names apart from the hand-written rows, as two tests of one suite may
    // not share a name.
    s.name = std::string("when_") + r.name;
    s.files = {{"a.cfg", Job("a", r.when)}};
    s.args = {"a.cfg"};
    s.out = Out({r.due ? Done("a") : NotDue("a"), {kLeak}});
    // The absent flag is checked as well, because a job that is not due must leave no flag that
    // could later pass for a send.
    s.after = {{"a.flg", r.due ? Flag::kToday : Flag::kAbsent}};
    s.log = r.due ? Log("a") : "";
    out.push_back(s);
  }
  return out;
}

// Takes one line at a time out of a complete job and expects the stop to name just that keyword.
// No log is given, so the processor must not have run.
std::vector<Scenario> MissingKeywordRows() {
  const char* keywords[] = {"fileecho", "filename", "description", "runstring", "flagname"};
  std::vector<Scenario> out;
  // The index serves both lists, so the keywords above must stay in the order of JobLines: i = 3
  // erases the runstring line and expects "runstring not defined". The sixth line, "when", is left
  // out because a config without it is simply not due.
  for (int i = 0; i < 5; ++i) {
    // A day other than today, so that "nothing to send today" comes first and the check for
    // missing values is seen to follow it.
    std::vector<std::string> lines = JobLines("a", "weekly {OTHER_WD}");
    lines.erase(lines.begin() + i);
    Scenario s;
    s.name = std::string("missing_") + keywords[i];
    s.files = {{"a.cfg", Cfg(lines)}};
    s.args = {"a.cfg"};
    // The missing value stops the run even though the job is not due.
    s.out = Out({NotDue("a"), {std::string("Fatal: ") + keywords[i] + " not defined", ""}});
    s.exit_code = 255;
    out.push_back(s);
  }
  return out;
}

// Rows of the OS2 and DPMI builds, where they differ from the others: the width of numbers in
// "when", the longest runstring, and the command line.
std::vector<Scenario> StandinBuildRows() {
  // The table is built when the tests are registered, so the numbers below name the day on which
  // the test program started.
  time_t now = time(nullptr);
  struct tm today {};
  localtime_r(&now, &today);
  // Numbers whose low 16 bits name today.
  std::string wrapped_day = std::to_string(65536 + today.tm_mday);
  // Weekdays count from Sunday as 0. On a Wednesday this is 65536 + 3 = 65539, which is 3 again
  // once cut to 16 bits. In the same way the 15th gives 65551: due where numbers have 16 bits, and
  // no day of a month where they keep 32.
  std::string wrapped_weekday = std::to_string(65536 + today.tm_wday);
  // A job whose runstring, "sh proc.sh " and the description, is `length` bytes long.
  auto long_job = [](int length) {
    // "sh proc.sh " is 11 bytes, so a length of 118 takes a description of 107. The limit is
    // judged on the command after the macro is replaced, which is why the description and not the
    // runstring line is made long.
    return Cfg({"fileecho NEWFILES", "filename {D}files{S}a.zip",
                "description " + std::string(length - 11, 'x'), "runstring {PROC} @Description@",
                "flagname {D}a.flg", "when daily"});
  };
  // The command has the description as its single argument, so the record is that text and a LF.
  // Comparing it whole shows that a command at the limit arrives uncut.
  auto long_log = [](int length) { return std::string(length - 11, 'x') + "\n"; };
  // The stop comes before the "sending file" line, so neither the processor nor the flag has been
  // touched. It has no file and line number, since the length is known only after the config has
  // been read.
  const std::vector<std::string> too_long = {
      "  parsing config a.cfg", "Fatal: runstring is too long after macro expansion", ""};
  // The limits come in pairs, the last length that runs and the first that is refused: 118 and 119
  // bytes for DPMI, 247 and 248 for OS2. The quotes in the two "a b.cfg" rows are part of the
  // argument itself, to show which build reads them as quoting. In the command tail row "a.cfg "
  // takes 6 of the 127 bytes, so 121 of the 130 letters are left in the second name.
  return {
      {.name = "dpmi_day_of_month_wraps_at_16_bits",
       .files = {{"a.cfg", Job("a", "monthly " + wrapped_day)}},
       .args = {"a.cfg"},
       .out = Out({Done("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kToday}},
       .log = Log("a"),
       .only = "dpmi"},
      {.name = "dpmi_weekday_number_wraps_at_16_bits",
       .files = {{"a.cfg", Job("a", "weekly " + wrapped_weekday)}},
       .args = {"a.cfg"},
       .out = Out({Done("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kToday}},
       .log = Log("a"),
       .only = "dpmi"},
      {.name = "os2_day_of_month_keeps_32_bits",
       .files = {{"a.cfg", Job("a", "monthly " + wrapped_day)}},
       .args = {"a.cfg"},
       .out = Out({NotDue("a"), {kLeak}}),
       .only = "os2"},
      {.name = "dpmi_runstring_of_118_bytes_runs",
       .files = {{"a.cfg", long_job(118)}},
       .args = {"a.cfg"},
       .out = Out({Done("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kToday}},
       .log = long_log(118),
       .only = "dpmi"},
      {.name = "dpmi_runstring_of_119_bytes_is_refused",
       .files = {{"a.cfg", long_job(119)}},
       .args = {"a.cfg"},
       .out = Out({too_long}),
       .exit_code = 255,
       .after = {{"a.flg", Flag::kAbsent}},
       .only = "dpmi"},
      {.name = "os2_runstring_of_247_bytes_runs",
       .files = {{"a.cfg", long_job(247)}},
       .args = {"a.cfg"},
       .out = Out({Done("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kToday}},
       .log = long_log(247),
       .only = "os2"},
      {.name = "os2_runstring_of_248_bytes_is_refused",
       .files = {{"a.cfg", long_job(248)}},
       .args = {"a.cfg"},
       .out = Out({too_long}),
       .exit_code = 255,
       .after = {{"a.flg", Flag::kAbsent}},
       .only = "os2"},
      {.name = "os2_quoted_argument_holds_blanks",
       .files = {{"a b.cfg", Job("a", "daily")}},
       .args = {"\"a b.cfg\""},
       .out = Out({{"  parsing config a b.cfg"}, Sent("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kToday}},
       .log = Log("a"),
       .only = "os2"},
      {.name = "dpmi_quotes_do_not_hold_blanks",
       .files = {{"a b.cfg", Job("a", "daily")}},
       .args = {"\"a b.cfg\""},
       .out = Out({{"  parsing config \"a", "Fatal: config was NOT parsed successfully", ""}}),
       .exit_code = 255,
       .only = "dpmi"},
      {.name = "dpmi_command_tail_ends_after_127_bytes",
       .files = {{"a.cfg", Job("a", "monthly 0")}},
       .args = {"a.cfg", std::string(130, 'n')},
       .out = Out({NotDue("a"),
                   {"  parsing config " + std::string(127 - 6, 'n'),
                    "Fatal: config was NOT parsed successfully", ""}}),
       .exit_code = 255,
       .only = "dpmi"},
  };
}

// Builds the whole table: the hand-written rows by subject, then those of the three functions
// above. It depends on the date but not on the profile, because the choice of rows for a build is
// made later, by the test itself. A new row needs a name that no other row has, also among rows
// meant for different builds.
std::vector<Scenario> Scenarios() {
  std::vector<Scenario> all;
  // Takes the row by value, so a braced list of named fields can be passed straight in, and a row
  // kept in a variable stays usable after it has been added.
  auto add = [&all](Scenario s) { all.push_back(std::move(s)); };

  // --- Command line -------------------------------------------------------------------------
  add({.name = "usage_without_arguments",
       .out = Lines({"{BANNER}", kUsage, ""}),
       .exit_code = 254});
  // The missing config would give a "parsing config" line and a stop with 255 if it were opened;
  // the bare usage and 254 show that it was not.
  add({.name = "usage_for_question_mark_first_other_arguments_never_opened",
       .args = {"-?", "missing.cfg", "a.cfg"},
       .out = Lines({"{BANNER}", kUsage, ""}),
       .exit_code = 254});
  // Every build takes the same options, before the configs; an unknown one is named, then the
  // usage.
  add({.name = "unknown_option_gives_the_usage",
       .files = {{"a.cfg", Job("a", "daily")}},
       .args = {"--colour", "a.cfg"},
       .out = Lines({"{BANNER}", "Unknown option - --colour", kUsage, ""}),
       .exit_code = 254});
  // --timeout takes 1 to 10080 minutes, in the builds that can stop a processor; OS2 and DPMI
  // start it synchronously, and know no such option.
  for (const char* profile : {"os2", "dpmi"}) {
    // The profile is part of the name because the loop adds the row twice, and names must differ
    // even where one of the two is skipped.
    add({.name = std::string("timeout_is_unknown_in_") + profile,
         .files = {{"a.cfg", Job("a", "daily")}},
         .args = {"--timeout=5", "a.cfg"},
         .out = Lines({"{BANNER}", "Unknown option - --timeout=5", kUsage, ""}),
         .exit_code = 254,
         .only = profile});
  }
  for (const char* profile : {"host", "w32"}) {
    // 0 and 10081 lie just outside the range whose ends, 1 and 10080, are accepted below. The
    // empty string gives "--timeout=", an option with its sign but no value, which is refused as a
    // wrong value and not as an unknown option.
    for (const char* minutes : {"0", "10081", "abc", "", "-5", "99999999"}) {
      std::string option = std::string("--timeout=") + minutes;
      // A test name may hold letters, digits and underscores, so the empty value and "-5" are
      // spelt as words; the other values can stand in the name as they are.
      add({.name = std::string("timeout_refuses_") +
                   (*minutes == '\0'  ? "nothing"
                    : *minutes == '-' ? "negative"
                                      : minutes) +
                   "_" + profile,
           .files = {{"a.cfg", Job("a", "daily")}},
           .args = {option, "a.cfg"},
           .out = Lines({"{BANNER}", "Wrong value of option - " + option, kUsage, ""}),
           .exit_code = 254,
           .only = profile});
    }
    // Both ends of the range. The processor ends at once, so these rows show that the value is
    // accepted and that a timeout in force does not disturb a job that keeps to it.
    for (const char* minutes : {"1", "10080"}) {
      add({.name = std::string("timeout_of_") + minutes + "_minutes_lets_a_quick_job_go_" + profile,
           .files = {{"a.cfg", Job("a", "daily")}},
           .args = {std::string("--timeout=") + minutes, "a.cfg"},
           .out = Out({Done("a"), {kLeak}}),
           .after = {{"a.flg", Flag::kToday}},
           .log = Log("a"),
           .only = profile});
    }
  }
  // The config is not due, so the row needs no flag or log: the "parsing config -a.cfg" line alone
  // shows that the name was taken for a file.
  add({.name = "option_end_makes_a_dash_name_a_config",
       .files = {{"-a.cfg", Job("a", "weekly {OTHER_WD}")}},
       .args = {"--", "-a.cfg"},
       .out = Out({{"  parsing config -a.cfg", "  nothing to send today", ""}, {kLeak}})});
  // The "-k" has no effect as an option here: its own failure as a config ends the run, without
  // the memory line that a keep-going run prints.
  add({.name = "option_after_the_first_config_is_a_config_name",
       .files = {{"a.cfg", Job("a", "weekly {OTHER_WD}")}},
       .args = {"a.cfg", "-k"},
       .out = Out(
           {NotDue("a"), {"  parsing config -k", "Fatal: config was NOT parsed successfully", ""}}),
       .exit_code = 255});
  // The first argument after the options decides. Here it is "a?.cfg", so the usage comes before a
  // config is opened, although a.cfg is due. A "?" in a later argument is part of a file name, as
  // a row further down shows.
  add({.name = "question_mark_rule_applies_after_the_options",
       .files = {{"a.cfg", Job("a", "daily")}},
       .args = {"-k", "a?.cfg", "a.cfg"},
       .out = Lines({"{BANNER}", kUsage, ""}),
       .exit_code = 254});
  // A "?" makes no option of an argument, even after one: "-k -?" asks for the usage.
  for (const char* asks : {"/?", "-?", "--?"}) {
    // The second character tells the last two apart: "-?" has the question mark there and "--?" a
    // second dash.
    add({.name = std::string("question_mark_after_an_option_gives_the_usage_") +
                 (asks[0] == '/'   ? "slash"
                  : asks[1] == '?' ? "dash"
                                   : "two_dashes"),
         .files = {{"a.cfg", Job("a", "daily")}},
         .args = {"-k", asks, "a.cfg"},
         .out = Lines({"{BANNER}", kUsage, ""}),
         .exit_code = 254});
  }
  for (const char* option : {"--version", "-V"}) {
    // The config does not exist, yet the exit code is 0 and the output is the banner alone, so the
    // option ends the run before a config is looked for.
    add({.name = std::string("option_") + (option[1] == '-' ? "long" : "short") + "_version",
         .args = {option, "a.cfg"},
         .out = Lines({"{BANNER}"})});
  }
  // -k: the stopped config fails alone, the next one is sent, and the exit code tells of it.
  for (const char* option : {"--keep-going", "-k"}) {
    // The first config has a schedule that holds and lacks four values; the stop names filename,
    // the first one missing. The second sets all its own values, so nothing left over from the
    // first can explain its success. The exit code stays 255 although the last job was sent.
    add({.name = std::string("option_") + (option[1] == '-' ? "long" : "short") +
                 "_keep_going_sends_the_config_after_a_stop",
         .files = {{"a.cfg", Cfg({"when daily", "fileecho NEWFILES"})},
                   {"b.cfg", Job("b", "daily")}},
         .args = {option, "a.cfg", "b.cfg"},
         .out = Out(
             {{"  parsing config a.cfg", "Fatal: filename not defined", ""}, Done("b"), {kLeak}}),
         .exit_code = 255,
         .after = {{"b.flg", Flag::kToday}},
         .log = Log("b")});
  }
  // The same two configs as in the row before, so that -k is the one difference: the second config
  // is not even parsed, and the memory line is missing.
  add({.name = "without_keep_going_a_stop_ends_the_run",
       .files = {{"a.cfg", Cfg({"when daily", "fileecho NEWFILES"})}, {"b.cfg", Job("b", "daily")}},
       .args = {"a.cfg", "b.cfg"},
       .out = Out({{"  parsing config a.cfg", "Fatal: filename not defined", ""}}),
       .exit_code = 255,
       .after = {{"b.flg", Flag::kAbsent}}});
  // {OTHER_WD} was four days ago, after a flag dated a week ago: a missed day, made up once.
  add({.name = "catch_up_sends_a_missed_weekly_day",
       .files = {{"a.cfg", Job("a", "weekly {OTHER_WD}")}},
       .aged = {{"a.flg", 7}},
       .args = {"--catch-up", "a.cfg"},
       .out = Out({Done("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kToday}},
       .log = Log("a")});
  // A flag dated today leaves no missed day to make up. The job is then judged by its schedule, so
  // the output says "nothing to send today" and not "already sent".
  add({.name = "catch_up_after_todays_send_sends_nothing",
       .files = {{"a.cfg", Job("a", "weekly {OTHER_WD}")}},
       .aged = {{"a.flg", 0}},
       .args = {"--catch-up", "a.cfg"},
       .out = Out({NotDue("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kToday}}});
  // The flag must keep its old date: a run that renewed it without sending would hide the missed
  // day from a later run with --catch-up.
  add({.name = "without_catch_up_a_missed_day_stays_missed",
       .files = {{"a.cfg", Job("a", "weekly {OTHER_WD}")}},
       .aged = {{"a.flg", 7}},
       .args = {"a.cfg"},
       .out = Out({NotDue("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kNotToday}}});
  // The first config is read and found not due before the second name fails, so the answer is 255
  // for a config that cannot be read and not 254 for the usage.
  add({.name = "question_mark_in_a_later_argument_is_a_file_name",
       .files = {{"a.cfg", Job("a", "weekly {OTHER_WD}")}},
       .args = {"a.cfg", "b?.cfg"},
       .out = Out({NotDue("a"),
                   {"  parsing config b?.cfg", "Fatal: config was NOT parsed successfully", ""}}),
       .exit_code = 255});

  // --- Whole runs ---------------------------------------------------------------------------
  add({.name = "first_not_due_second_due",
       .files = {{"a.cfg", Job("a", "weekly {OTHER_WD}")}, {"b.cfg", Job("b", "daily")}},
       .args = {"a.cfg", "b.cfg"},
       .out = Out({NotDue("a"), Done("b"), {kLeak}}),
       .after = {{"a.flg", Flag::kAbsent}, {"b.flg", Flag::kTodayEmpty}},
       .log = Log("b")});
  // Two kinds of schedule that do not hold, in one run. A run that sends nothing is no failure: it
  // ends with 0 and prints the memory line.
  add({.name = "all_skipped",
       .files = {{"a.cfg", Job("a", "weekly {OTHER_WD}")}, {"b.cfg", Job("b", "monthly 0")}},
       .args = {"a.cfg", "b.cfg"},
       .out = Out({NotDue("a"), NotDue("b"), {kLeak}})});
  // The date alone counts: the flag has contents, which a flag made by the program has not, and is
  // taken as a send all the same.
  add({.name = "flag_dated_today_skips_the_job",
       .files = {{"a.cfg", Job("a", "daily")}, {"a.flg", "kept"}},
       .aged = {{"a.flg", 0}},
       .args = {"a.cfg"},
       .out = Out({{"  parsing config a.cfg", "  a.zip had been already sent today", ""}, {kLeak}}),
       .after = {{"a.flg", Flag::kToday}}});
  {
    // The skip line of a long file name is cut before its line ends, which it keeps both of.
    const std::string name(230, 'n');
    std::vector<std::string> lines = JobLines("a", "daily");
    // The full line would be 2 + 230 + 28 = 260 bytes. Cut to 251 it ends in "already s", and with
    // its two CR LF it makes 255 bytes. If the cut took the end of the whole text, the next output
    // would run on in the same line.
    lines[1] = "filename " + name;
    add({.name = "skip_line_of_a_long_file_name_keeps_its_line_ends",
         .files = {{"a.cfg", Cfg(lines)}, {"a.flg", ""}},
         .aged = {{"a.flg", 0}},
         .args = {"a.cfg"},
         .out = Out({{"  parsing config a.cfg",
                      ("  " + name + " had been already sent today").substr(0, 251), ""},
                     {kLeak}}),
         .after = {{"a.flg", Flag::kToday}}});
  }
  // A flag file is only ever dated: a flagname that names a file by mistake never cuts it.
  add({.name = "flag_dated_yesterday_is_renewed_and_keeps_its_bytes",
       .files = {{"a.cfg", Job("a", "daily")}, {"a.flg", "old contents"}},
       .aged = {{"a.flg", 1}},
       .args = {"a.cfg"},
       .out = Out({Done("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kTodayKept}},
       .log = Log("a")});
  // Another run may have sent the job after midnight; two days ahead no run on this clock can
  // have dated the flag (the clock was set back), and the job is sent, its flag dated today.
  add({.name = "flag_dated_tomorrow_counts_as_sent",
       .files = {{"a.cfg", Job("a", "daily")}},
       .aged = {{"a.flg", -1}},
       .args = {"a.cfg"},
       .out = Out({{"  parsing config a.cfg", "  a.zip had been already sent today", ""}, {kLeak}}),
       .after = {{"a.flg", Flag::kNotToday}}});
  add({.name = "flag_dated_two_days_ahead_does_not_count",
       .files = {{"a.cfg", Job("a", "daily")}},
       .aged = {{"a.flg", -2}},
       .args = {"a.cfg"},
       .out = Out({Done("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kToday}},
       .log = Log("a")});
  // As some Windows editors write a config: the mark at the start is no part of the first line.
  add({.name = "byte_order_mark_at_the_start_of_a_config_and_an_include_is_skipped",
       .files = {{"a.cfg", "\xEF\xBB\xBF" + Cfg({"include common.cfg", "when daily"})},
                 {"common.cfg", "\xEF\xBB\xBF" + Cfg(JobLines("a", "monthly 0"))}},
       .args = {"a.cfg"},
       .out = Out({Done("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kToday}},
       .log = Log("a")});
  // The second round reads the flag that the first one has just dated, so the check against the
  // flag is made for each config in its turn, not once at the start of the run.
  add({.name = "same_config_twice_runs_once",
       .files = {{"a.cfg", Job("a", "daily")}},
       .args = {"a.cfg", "a.cfg"},
       .out = Out({Done("a"),
                   {"  parsing config a.cfg", "  a.zip had been already sent today", ""},
                   {kLeak}}),
       .after = {{"a.flg", Flag::kToday}},
       .log = Log("a")});
  // The flag must appear beside the program and not in the sandbox directory; the absent a.flg
  // checks the second half. The output shows the completed path, {P}a.flg.
  add({.name = "flag_without_directory_goes_to_the_program_directory",
       .files = {{"a.cfg",
                  Cfg({"fileecho NEWFILES", "filename {D}files{S}a.zip", "description Daily",
                       "runstring {PROC} @FileName@ @FileEcho@ @Description@", "flagname a.flg",
                       "when daily"})}},
       .args = {"a.cfg"},
       .out = Out({{"  parsing config a.cfg", "  sending file {D}files{S}a.zip",
                    "\r  creating flag {P}a.flg", "done!", ""},
                   {kLeak}}),
       .after = {{"bin/a.flg", Flag::kToday}, {"a.flg", Flag::kAbsent}},
       .log = Log("a")});
  // The empty flags/keep is there to make the directory, because the program does not create one
  // for a flag: a missing directory is a stop. The path is printed as the config wrote it, not
  // completed.
  add({.name = "flag_with_relative_directory_is_taken_against_the_current_directory",
       .files = {{"a.cfg",
                  Cfg({"fileecho NEWFILES", "filename {D}files{S}a.zip", "description Daily",
                       "runstring {PROC} @FileName@ @FileEcho@ @Description@",
                       "flagname flags{S}a.flg", "when daily"})},
                 {"flags/keep", ""}},
       .args = {"a.cfg"},
       .out = Out({{"  parsing config a.cfg", "  sending file {D}files{S}a.zip",
                    "\r  creating flag flags{S}a.flg", "done!", ""},
                   {kLeak}}),
       .after = {{"flags/a.flg", Flag::kToday}},
       .log = Log("a")});

  // --- Processor -----------------------------------------------------------------------------
  add({.name = "failing_processor_stops_the_run_without_flag",
       .files = {{"a.cfg", Job("a", "daily")}, {"b.cfg", Job("b", "daily")}},
       .args = {"a.cfg", "b.cfg"},
       .out = Out({{"  parsing config a.cfg", "  sending file {D}files{S}a.zip",
                    "\rFatal: fileecho processor returned non-zero exitcode", ""}}),
       .exit_code = 255,
       .after = {{"a.flg", Flag::kAbsent}, {"b.flg", Flag::kAbsent}},
       .log = Log("a"),
       .processor_exit = 1});
  // The script sends itself SIGKILL after it has written its record. A process ended by a signal
  // has no exit code of its own, so reading the status as a plain number could take it for a
  // success.
  add({.name = "processor_killed_by_a_signal_has_failed",
       .files = {{"a.cfg", Job("a", "daily")}},
       .args = {"a.cfg"},
       .out = Out({{"  parsing config a.cfg", "  sending file {D}files{S}a.zip",
                    "\rFatal: fileecho processor returned non-zero exitcode", ""}}),
       .exit_code = 255,
       .after = {{"a.flg", Flag::kAbsent}},
       .log = Log("a"),
       .processor_extra = "kill -KILL $$\n",
       .only = "host"});
  // The flag's directory belongs to the run's user, so the run gets past making the flag and fails
  // at starting the interpreter. The "sending file" line is already out by then. The empty log
  // shows that the processor itself did not run, and the flag must be gone again.
  add({.name = "interpreter_that_cannot_start_counts_as_failed",
       .files = {{"a.cfg", Job("a", "daily")}},
       .args = {"a.cfg"},
       .out = Out({{"  parsing config a.cfg", "  sending file {D}files{S}a.zip",
                    "\rFatal: fileecho processor returned non-zero exitcode", ""}}),
       .exit_code = 255,
       .after = {{"a.flg", Flag::kAbsent}},
       .only = "host",
       .limits = {.processes = 1},  // no room for a child process
       .unprivileged = true,
       .run_users_own = {""}});  // where the flag file goes
  // The name is passed in two spellings and once without its directory, so the log shows the same
  // path twice and then a.zip.
  add({.name = "macros_in_any_case_and_name_only",
       .files = {{"a.cfg",
                  Cfg({"fileecho NEWFILES", "filename {D}files{S}a.zip", "description Daily",
                       "runstring {PROC} @filename@ @FILENAME@ @FileNameOnly@ @fileecho@ "
                       "@DESCRIPTION@",
                       "flagname {D}a.flg", "when daily"})}},
       .args = {"a.cfg"},
       .out = Out({Done("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kToday}},
       .log = "{D}files{S}a.zip {D}files{S}a.zip a.zip NEWFILES Daily\n"});
  // A runstring that quotes the job's values from the environment hands them over as they are,
  // where a macro would give them to the shell raw.
  add({.name = "host_job_values_in_the_processors_environment",
       .files = {{"a.cfg", Cfg({"fileecho NEWFILES", "filename {D}files{S}a.zip",
                                "description \"a & b $(touch {D}pwned) 'q'\"",
                                "runstring {PROC} \"$HATCHLET_DESCRIPTION\" $HATCHLET_FILENAMEONLY "
                                "$HATCHLET_FILEECHO $HATCHLET_FILENAME $HATCHLET_FLAGNAME",
                                "flagname {D}a.flg", "when daily"})}},
       .args = {"a.cfg"},
       .out = Out({Done("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kToday}, {"pwned", Flag::kAbsent}},
       .log = "a & b $(touch {D}pwned) 'q' a.zip NEWFILES {D}files{S}a.zip {D}a.flg\n",
       .only = "host"});
  // The quotes are removed while the config is read, since the output, the flag's path and the log
  // are those of an unquoted job. The "when" value is the exception: a row below has it in quotes
  // and stops.
  add({.name = "quoted_values_lose_their_quotes",
       .files = {{"a.cfg", Cfg({"fileecho \"NEWFILES\"", "filename \"{D}files{S}a.zip\"",
                                "description \"Daily\"",
                                "runstring {PROC} @FileName@ @FileEcho@ @Description@",
                                "flagname \"{D}a.flg\"", "when daily"})}},
       .args = {"a.cfg"},
       .out = Out({Done("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kToday}},
       .log = Log("a")});

  // --- The job's file: sendif and newest --------------------------------------------------
  auto with = [](std::vector<std::string> lines, const std::string& line) {
    lines.push_back(line);
    return Cfg(lines);
  };
  // A file that is not there yet is no failure: the job waits, and the run goes on. The next
  // config starts with sendif always again: its missing file goes to the processor.
  add({.name = "sendif_exists_waits_for_a_missing_file_and_the_run_goes_on",
       .files = {{"a.cfg", with(JobLines("a", "daily"), "SendIf EXISTS")},
                 {"b.cfg", Job("b", "daily")}},
       .args = {"a.cfg", "b.cfg"},
       .out =
           Out({{"  parsing config a.cfg", "  a.zip is not there yet, nothing to send today", ""},
                Done("b"),
                {kLeak}}),
       .after = {{"a.flg", Flag::kAbsent}, {"b.flg", Flag::kToday}},
       .log = Log("b")});
  // The value is in lower case here and in capitals in the row before, so both spellings are
  // covered.
  add({.name = "sendif_exists_sends_a_file_that_is_there",
       .files = {{"a.cfg", with(JobLines("a", "daily"), "sendif exists")}, {"files/a.zip", "zip"}},
       .args = {"a.cfg"},
       .out = Out({Done("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kToday}},
       .log = Log("a")});
  // There is no flag, so there is no send to compare with, and the file goes out even though its
  // date is 30 days old.
  add({.name = "sendif_changed_sends_a_file_never_sent",
       .files = {{"a.cfg", with(JobLines("a", "daily"), "sendif changed")}, {"files/a.zip", "zip"}},
       .aged = {{"files/a.zip", 30}},
       .args = {"a.cfg"},
       .out = Out({Done("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kToday}},
       .log = Log("a")});
  // Quiet, a job that waits is as silent as one not due: a run without events prints nothing.
  add({.name = "quiet_run_waiting_for_a_file_prints_nothing",
       .files = {{"a.cfg", with(JobLines("a", "daily"), "sendif changed")}},
       .args = {"-q", "a.cfg"},
       .out = "",
       .after = {{"a.flg", Flag::kAbsent}}});
  // The stop carries file and line because it happens while the config is read, before a search
  // for files could start. The earlier filename line does not save the job.
  add({.name = "newest_line_too_long_is_a_located_stop",
       .files = {{"a.cfg", with(JobLines("a", "daily"), "newest " + std::string(250, 'n'))}},
       .args = {"a.cfg"},
       .out = Out({{"  parsing config a.cfg",
                    "Fatal: {DU}A.CFG(7): value of keyword \"Newest\" is too long", ""}}),
       .exit_code = 255,
       .after = {{"a.flg", Flag::kAbsent}}});
  // The file is there, so a run that took the unknown word for "always" or for "exists" would send
  // it and fail the row.
  add({.name = "sendif_wrong_value_is_a_located_stop",
       .files = {{"a.cfg", with(JobLines("a", "daily"), "sendif sometimes")},
                 {"files/a.zip", "zip"}},
       .args = {"a.cfg"},
       .out = Out({{"  parsing config a.cfg",
                    "Fatal: {DU}A.CFG(7): wrong value of keyword \"Sendif\"", ""}}),
       .exit_code = 255,
       .after = {{"a.flg", Flag::kAbsent}}});
  // Unpacked or copied, a file keeps an old modification date: its arrival (the inode's change)
  // is after the last send. (The other builds' arrival dates come with their file searches.)
  add({.name = "host_sendif_changed_sends_an_old_file_that_arrived_after_the_send",
       .files = {{"a.cfg", with(JobLines("a", "daily"), "sendif changed")},
                 {"files/a.zip", "zip"},
                 {"a.flg", ""}},
       .aged = {{"files/a.zip", 30}, {"a.flg", 3}},
       .args = {"a.cfg"},
       .out = Out({Done("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kToday}},
       .log = Log("a"),
       .only = "host"});
  // newest: the newest regular file that matches is the job's file, in its lines, its macros
  // and its processor's arguments. Names the shell would read are passed over, loudly, and
  // nothing runs them: "y" is never made. (Host only: which names the interpreter reads, and
  // which a DOS search lists, differ by build.)
  {
    // The complete job with its filename line exchanged for a mask. The rows in this block share
    // the list, and Cfg turns it into text when a row is built, so the line added to it further
    // down does not reach the rows before.
    std::vector<std::string> series = JobLines("a", "daily");
    series[1] = "newest {D}files{S}nodelist.*";
    // The files without an age are written by the test and so are newer than both dated ones: the
    // two unsafe names and the directory would win by date if they were not passed over. Of the
    // rest, nodelist.003 at 2 days beats nodelist.362 at 9. The warnings are expected in the order
    // of the names, not in the order in which the files were made.
    add({.name = "host_newest_sends_the_newest_safe_match",
         .files = {{"a.cfg", Cfg(series)},
                   {"files/nodelist.362", ""},
                   {"files/nodelist.003", ""},
                   {"files/nodelist.x$(touch y)", ""},
                   {"files/nodelist.a;b", ""},
                   {"files/nodelist.dir/x", ""},
                   {"files/other.zip", ""}},
         .aged = {{"files/nodelist.362", 9}, {"files/nodelist.003", 2}},
         .args = {"a.cfg"},
         .out = Out(
             {{"  parsing config a.cfg",
               "Warning: {D}files{S}nodelist.a;b not used: unsafe in a command",
               "Warning: {D}files{S}nodelist.x$(touch y) not used: unsafe in a command",
               "  sending file {D}files{S}nodelist.003", "\r  creating flag {D}a.flg", "done!", ""},
              {kLeak}}),
         .after = {{"a.flg", Flag::kToday}, {"y", Flag::kAbsent}},
         .log = "{D}files{S}nodelist.003 NEWFILES Daily\n",
         .only = "host"});
    // Without a sendif line a mask that matches nothing is a stop, where a missing file named by
    // filename is left to the processor. The second config names its own file, so the mask does
    // not carry over into it.
    add({.name = "newest_without_a_match_stops_and_keep_going_goes_on",
         .files = {{"a.cfg", Cfg(series)}, {"b.cfg", Job("b", "daily")}},
         .args = {"-k", "a.cfg", "b.cfg"},
         .out = Out({{"  parsing config a.cfg", "Fatal: no file matches {D}files{S}nodelist.*", ""},
                     Done("b"),
                     {kLeak}}),
         .exit_code = 255,
         .after = {{"a.flg", Flag::kAbsent}, {"b.flg", Flag::kToday}},
         .log = Log("b")});
    // filename and newest set one value: the last read counts, and it carries over as read.
    std::vector<std::string> back_to_file = series;
    // This list has the mask first and the filename after it, the next one the other way round; in
    // both the later line must win.
    back_to_file.push_back("filename {D}files{S}a.zip");
    std::vector<std::string> to_mask = JobLines("b", "daily");
    to_mask.push_back("newest {D}files{S}nodelist.*");
    // The third config names no file. It sends nodelist.001, the match of the second config's
    // mask, so it inherits the mask and not the a.zip of the first config or the b.zip that the
    // mask replaced.
    add({.name = "host_filename_and_newest_share_one_value_that_carries_over",
         .files = {{"a.cfg", Cfg(back_to_file)},
                   {"b.cfg", Cfg(to_mask)},
                   {"c.cfg", Cfg({"flagname {D}c.flg", "when daily"})},
                   {"files/nodelist.001", ""}},
         .args = {"a.cfg", "b.cfg", "c.cfg"},
         .out = Out({Done("a"),
                     {"  parsing config b.cfg", "  sending file {D}files{S}nodelist.001",
                      "\r  creating flag {D}b.flg", "done!", ""},
                     {"  parsing config c.cfg", "  sending file {D}files{S}nodelist.001",
                      "\r  creating flag {D}c.flg", "done!", ""},
                     {kLeak}}),
         .after = {{"a.flg", Flag::kToday}, {"b.flg", Flag::kToday}, {"c.flg", Flag::kToday}},
         .log = Log("a") + "{D}files{S}nodelist.001 NEWFILES Daily\n" +
                "{D}files{S}nodelist.001 NEWFILES Daily\n",
         .only = "host"});
    // Every build's own search: the newest of a series by date, not by name, named as the
    // system lists it (DOS lists upper-case 8.3 names).
    for (const char* profile : {"host", "w32", "os2", "dpmi"}) {
      // The expected name is in capitals for DPMI although the file was made in lower case, since
      // the printed line and the processor's argument both show the name as the search returned
      // it.
      std::string newest = std::string(profile) == "dpmi" ? "NODELIST.003" : "nodelist.003";
      // Dates and names disagree on purpose: the highest number, 362, is the oldest at 9 days, 100
      // is 5 days old, and 003 is the newest at 2. A search that took the last name, or the first
      // one listed, could not pass for one that goes by date in every order of listing.
      add({.name = std::string("newest_is_the_latest_match_by_date_") + profile,
           .files = {{"a.cfg", Cfg(series)},
                     {"files/nodelist.362", ""},
                     {"files/nodelist.003", ""},
                     {"files/nodelist.100", ""},
                     {"files/other.zip", ""}},
           .aged = {{"files/nodelist.362", 9},
                    {"files/nodelist.003", 2},
                    {"files/nodelist.100", 5}},
           .args = {"a.cfg"},
           .out = Out({{"  parsing config a.cfg", "  sending file {D}files{S}" + newest,
                        "\r  creating flag {D}a.flg", "done!", ""},
                       {kLeak}}),
           .after = {{"a.flg", Flag::kToday}},
           .log = "{D}files{S}" + newest + " NEWFILES Daily\n",
           .only = profile});
    }
    series.push_back("sendif exists");
    // With sendif the same lack of a match is a wait: exit code 0, no flag, and the run goes to
    // its end. The directory nodelist.dir fits the mask but is no file, so it must not end the
    // wait. The message shows the mask without its directory.
    add({.name = "newest_without_a_match_waits_with_sendif",
         .files = {{"a.cfg", Cfg(series)}, {"files/nodelist.dir/x", ""}},
         .args = {"a.cfg"},
         .out = Out({{"  parsing config a.cfg",
                      "  nodelist.* is not there yet, nothing to send today", ""},
                     {kLeak}}),
         .after = {{"a.flg", Flag::kAbsent}}});
  }

  // --- Values carried from one config to the next ------------------------------------------
  add({.name = "later_config_keeps_earlier_description",
       .files = {{"a.cfg", Job("a", "daily")},
                 {"b.cfg", Cfg({"filename {D}files{S}b.zip", "flagname {D}b.flg", "when daily"})}},
       .args = {"a.cfg", "b.cfg"},
       .out = Out({Done("a"),
                   {"  parsing config b.cfg", "  sending file {D}files{S}b.zip",
                    "\r  creating flag {D}b.flg", "done!", ""},
                   {kLeak}}),
       .after = {{"a.flg", Flag::kToday}, {"b.flg", Flag::kToday}},
       // The runstring was expanded for the first job, so the second sends the same command.
       .log = Log("a") + Log("a")});
  // The schedule is the value that does not carry over. If it did, the "daily" of the first config
  // would send the second job, which has inherited everything else it needs.
  add({.name = "config_without_when_after_a_job_that_ran_is_not_due",
       .files = {{"a.cfg", Job("a", "daily")},
                 {"b.cfg", Cfg({"filename {D}files{S}b.zip", "flagname {D}b.flg"})}},
       .args = {"a.cfg", "b.cfg"},
       .out = Out({Done("a"), NotDue("b"), {kLeak}}),
       .after = {{"b.flg", Flag::kAbsent}},
       .log = Log("a")});
  // The same rule on the other way out of a job: the first one is skipped at its flag and does not
  // reach its processor, and its schedule must be forgotten there too.
  add({.name = "config_without_when_after_a_job_already_sent_today_is_not_due",
       .files = {{"a.cfg", Job("a", "daily")},
                 {"a.flg", ""},
                 {"b.cfg", Cfg({"filename {D}files{S}b.zip", "flagname {D}b.flg"})}},
       .aged = {{"a.flg", 0}},
       .args = {"a.cfg", "b.cfg"},
       .out = Out({{"  parsing config a.cfg", "  a.zip had been already sent today", ""},
                   NotDue("b"),
                   {kLeak}}),
       .after = {{"b.flg", Flag::kAbsent}}});
  // The added line replaces the first schedule and does not extend it: were the two joined,
  // "daily" would still make the job due.
  add({.name = "last_when_line_counts",
       .files = {{"a.cfg", Job("a", "daily") + "when weekly {OTHER_WD}\r\n"}},
       .args = {"a.cfg"},
       .out = Out({NotDue("a"), {kLeak}})});

  // --- Bad values ---------------------------------------------------------------------------
  add({.name = "when_without_value",
       .files = {{"a.cfg", Job("a", "")}},
       .args = {"a.cfg"},
       .out = Out({{"  parsing config a.cfg",
                    "Fatal: {DU}A.CFG(6): no value of keyword \"When\" defined", ""}}),
       .exit_code = 255});
  // Other values lose their quotes, but here they stay part of the word, so the schedule is not
  // recognised as daily.
  add({.name = "quoted_when_is_a_wrong_value",
       .files = {{"a.cfg", Job("a", "\"daily\"")}},
       .args = {"a.cfg"},
       .out = Out({{"  parsing config a.cfg",
                    "Fatal: {DU}A.CFG(6): wrong value of keyword \"When\"", ""}}),
       .exit_code = 255});
  // The stop comes while the second config is read, so the flag the first job has already earned
  // must stay. The third config is due and has neither a flag nor a "parsing config" line
  // afterwards.
  add({.name = "fatal_in_second_of_three_keeps_the_first_and_never_reads_the_third",
       .files = {{"a.cfg", Job("a", "daily")},
                 {"b.cfg", Job("b", "hourly")},
                 {"c.cfg", Job("c", "daily")}},
       .args = {"a.cfg", "b.cfg", "c.cfg"},
       .out = Out({Done("a"),
                   {"  parsing config b.cfg",
                    "Fatal: {DU}B.CFG(6): wrong value of keyword \"When\"", ""}}),
       .exit_code = 255,
       .after = {{"a.flg", Flag::kToday}, {"b.flg", Flag::kAbsent}, {"c.flg", Flag::kAbsent}},
       .log = Log("a")});
  // Configs are opened one at a time as their turn comes: a name that cannot be read is found out
  // after the first job has been sent, not before the run begins.
  add({.name = "unreadable_second_config_keeps_the_first_flag",
       .files = {{"a.cfg", Job("a", "daily")}},
       .args = {"a.cfg", "nothere.cfg"},
       .out =
           Out({Done("a"),
                {"  parsing config nothere.cfg", "Fatal: config was NOT parsed successfully", ""}}),
       .exit_code = 255,
       .after = {{"a.flg", Flag::kToday}},
       .log = Log("a")});
  add({.name = "missing_config_file",
       .args = {"nothere.cfg"},
       .out =
           Out({{"  parsing config nothere.cfg", "Fatal: config was NOT parsed successfully", ""}}),
       .exit_code = 255});
  add({.name = "unknown_keyword_is_a_warning",
       .files = {{"a.cfg",
                  Cfg({"; job a", "", "Colour blue", "fileecho=NEWFILES"}) + Job("a", "daily")}},
       .args = {"a.cfg"},
       .out = Out({{"  parsing config a.cfg", "Warning: {DU}A.CFG(3): unknown keyword - COLOUR",
                    "Warning: {DU}A.CFG(4): unknown keyword - FILEECHO=NEWFILES"},
                   Sent("a"),
                   {kLeak}}),
       .log = Log("a")});

  // --- INCLUDE ------------------------------------------------------------------------------
  add({.name = "shared_include",
       .files = {{"common.cfg", Cfg({"fileecho NEWFILES", "description Daily",
                                     "runstring {PROC} @FileName@ @FileEcho@ @Description@"})},
                 {"a.cfg", Cfg({"Include common.cfg", "filename {D}files{S}a.zip",
                                "flagname {D}a.flg", "when daily", "colour red"})}},
       .args = {"a.cfg"},
       .out = Out({{"  parsing config a.cfg", "Warning: {DU}A.CFG(5): unknown keyword - COLOUR",
                    "  sending file {D}files{S}a.zip", "\r  creating flag {D}a.flg", "done!", ""},
                   {kLeak}}),
       .after = {{"a.flg", Flag::kToday}},
       .log = Log("a")});
  add({.name = "include_problems_are_warnings_located_at_the_directive",
       .files = {{"a.cfg", Cfg({"include nothere.cfg", "INCLUDE a.cfg", "include",
                                "include NOTHERE.cfg", "unknownword"}) +
                               Job("a", "weekly {OTHER_WD}")}},
       .args = {"a.cfg"},
       .out = Out(
           {{"  parsing config a.cfg", "Warning: {DU}A.CFG(1): Unable to open file nothere.cfg",
             "Warning: {DU}A.CFG(2): Cyclic/dupe include - a.cfg",
             "Warning: {DU}A.CFG(3): Unable to open file ",
             "Warning: {DU}A.CFG(4): Cyclic/dupe include - NOTHERE.cfg",
             "Warning: {DU}A.CFG(5): unknown keyword - UNKNOWNWORD", "  nothing to send today", ""},
            {kLeak}})});
  add({.name = "warning_inside_an_included_file_names_that_file",
       .files = {{"inc/part.cfg", Cfg({"", "bogus 1"})},
                 {"a.cfg", Cfg({"include inc{S}part.cfg", "bogus 2"}) + Job("a", "monthly 0")}},
       .args = {"a.cfg"},
       .out = Out(
           {{"  parsing config a.cfg", "Warning: {DU}INC{S}PART.CFG(2): unknown keyword - BOGUS",
             "Warning: {DU}A.CFG(2): unknown keyword - BOGUS", "  nothing to send today", ""},
            {kLeak}})});

  // --- Line grammar -------------------------------------------------------------------------
  add({.name = "comments_anywhere_and_end_of_file_byte",
       .files = {{"a.cfg", Cfg({"fileecho NEWFILES // the echo", "filename {D}files{S}a.zip ;file",
                                "description Daily;\"quoted;\"", "// all comment",
                                "runstring {PROC} @FileName@ @FileEcho@ @Description@",
                                "flagname {D}a.flg", "when daily"}) +
                               "\x1A"
                               "when weekly {OTHER_WD}\r\n"}},
       .args = {"a.cfg"},
       .out = Out({Done("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kToday}},
       .log = Log("a")});
  // Every build reads a file as a Unix editor writes it, and as an old DOS editor does.
  add({.name = "lf_only_config_reads_as_written",
       .files = {{"a.cfg",
                  "fileecho NEWFILES\nfilename {D}files{S}a.zip\ndescription Daily\n"
                  "runstring {PROC} @FileName@ @FileEcho@ @Description@\n"
                  "flagname {D}a.flg\nwhen daily\n"}},
       .args = {"a.cfg"},
       .out = Out({Done("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kToday}},
       .log = Log("a")});
  // A reader that looked for LF alone would take this file for one long line and lose the job, as
  // there is no LF in it.
  add({.name = "cr_only_config_reads_as_written",
       .files = {{"a.cfg",
                  "fileecho NEWFILES\rfilename {D}files{S}a.zip\rdescription Daily\r"
                  "runstring {PROC} @FileName@ @FileEcho@ @Description@\r"
                  "flagname {D}a.flg\rwhen daily\r"}},
       .args = {"a.cfg"},
       .out = Out({Done("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kToday}},
       .log = Log("a")});
  // An LF include below a CR LF config: both read line by line, the include's values used.
  add({.name = "lf_include_in_a_cr_lf_config_reads_as_written",
       .files = {{"inc/job.cfg",
                  "fileecho NEWFILES\nfilename {D}files{S}a.zip\ndescription Daily\n"
                  "runstring {PROC} @FileName@ @FileEcho@ @Description@\n"},
                 {"a.cfg", Cfg({"include inc{S}job.cfg", "flagname {D}a.flg", "when daily"})}},
       .args = {"a.cfg"},
       .out = Out({Done("a"), {kLeak}}),
       .after = {{"a.flg", Flag::kToday}},
       .log = Log("a")});
  // An LF config after a sent job sends its own job, never the first one again.
  add({.name = "lf_config_after_a_sent_job_sends_its_own_job",
       .files = {{"a.cfg", Job("a", "daily")},
                 {"a.flg", ""},
                 {"b.cfg", "flagname {D}b.flg\nfilename {D}files{S}b.zip\nwhen daily\n"}},
       .aged = {{"a.flg", 0}},
       .args = {"a.cfg", "b.cfg"},
       .out = Out({{"  parsing config a.cfg", "  a.zip had been already sent today", ""},
                   Done("b"),
                   {kLeak}}),
       .after = {{"b.flg", Flag::kToday}},
       .log = Log("b")});
  {
    // One unknown keyword per line; line 2 ends in a lone LF, line 4 in LF CR (two line ends).
    const std::string noise = "colour 1\r\ncolour 2\ncolour 3\rcolour 4\n\rcolour 6\r\n";
    add({.name = "line_numbers_count_each_line_end_once",
         .files = {{"a.cfg", noise + Job("a", "monthly 0")}},
         .args = {"a.cfg"},
         .out = Out(
             {{"  parsing config a.cfg", "Warning: {DU}A.CFG(1): unknown keyword - COLOUR",
               "Warning: {DU}A.CFG(2): unknown keyword - COLOUR",
               "Warning: {DU}A.CFG(3): unknown keyword - COLOUR",
               "Warning: {DU}A.CFG(4): unknown keyword - COLOUR",
               "Warning: {DU}A.CFG(6): unknown keyword - COLOUR", "  nothing to send today", ""},
              {kLeak}})});
    // A located stop counts the same lines: "when" on line 4 of an LF file.
    add({.name = "located_stop_in_an_lf_file_names_its_line",
         .files = {{"a.cfg", "fileecho NEWFILES\n\n; note\nwhen hourly\n"}},
         .args = {"a.cfg"},
         .out = Out({{"  parsing config a.cfg",
                      "Fatal: {DU}A.CFG(4): wrong value of keyword \"When\"", ""}}),
         .exit_code = 255});
  }
  {
    // A runstring line of 300 bytes that ran cut short, with the flag made.
    std::string long_tail = " --file @FileName@ " + std::string(280, '-');
    // The schedule holds and the other values are good, so a run that only warned and used the cut
    // text would start a shortened command and date the flag. The keyword is printed in its own
    // spelling, "Runstring", whatever the config wrote.
    add({.name = "known_keyword_longer_than_a_line_stops_the_run",
         .files = {{"a.cfg",
                    Cfg({"fileecho NEWFILES", "filename {D}files{S}a.zip", "description Daily",
                         "runstring {PROC}" + long_tail, "flagname {D}a.flg", "when daily"})}},
         .args = {"a.cfg"},
         .out = Out({{"  parsing config a.cfg",
                      "Fatal: {DU}A.CFG(4): value of keyword \"Runstring\" is too long", ""}}),
         .exit_code = 255,
         .after = {{"a.flg", Flag::kAbsent}}});
    // Other faults of an include are warnings, but a name that does not fit is a stop: cut short,
    // it could name a different file.
    add({.name = "include_longer_than_a_line_stops_the_run",
         .files = {{"a.cfg", Cfg({"include " + std::string(300, 'i'), "when daily"})}},
         .args = {"a.cfg"},
         .out = Out({{"  parsing config a.cfg",
                      "Fatal: {DU}A.CFG(1): value of keyword \"Include\" is too long", ""}}),
         .exit_code = 255});
    // INCLUDE nesting: d0.cfg includes d1.cfg, which includes d2.cfg, and so on; the last file
    // holds a job. Levels 0 to 64 are read, with no more than a few open files and a small stack
    // (only the file being read is held open); a directive at level 64 is a located stop.
    auto chain = [](int files) {
      // chain(3) gives d0.cfg with "include d1.cfg", d1.cfg with "include d2.cfg" and d2.cfg with
      // the job. The last file stands at level files - 1, counting the config on the command line
      // as level 0.
      std::vector<std::pair<std::string, std::string>> f;
      for (int i = 0; i + 1 < files; ++i) {
        f.push_back({"d" + std::to_string(i) + ".cfg",
                     Cfg({"include d" + std::to_string(i + 1) + ".cfg"})});
      }
      // The job is due, so reading down to this file shows as a send, and a stop above it as a
      // missing d.flg.
      f.push_back({"d" + std::to_string(files - 1) + ".cfg", Job("d", "daily")});
      return f;
    };
    // The message names the file that holds the refused directive, d64.cfg, and not the file it
    // asks for. It is the same text for 66 files and for 5000, as reading ends at that point in
    // both.
    const std::string too_deep = "Fatal: {DU}D64.CFG(1): includes are nested too deeply";
    // 65 files are the levels 0 to 64, the deepest chain that is read: d64.cfg holds the job and
    // no further include. With 16 open files allowed for 65 levels, the outer files cannot all
    // stay open.
    add({.name = "include_nested_64_levels_deep_is_read",
         .files = chain(65),
         .args = {"d0.cfg"},
         .out = Out({{"  parsing config d0.cfg"}, Sent("d"), {kLeak}}),
         .after = {{"d.flg", Flag::kToday}},
         .log = Log("d"),
         .except = "w32",
         .limits = {.stack_bytes = 1024 * 1024, .open_files = 16}});
    // One file more than the row before: d64.cfg now has an include, the first one that is
    // refused. This row sets no limits, so it runs in every build.
    add({.name = "include_nested_65_levels_deep_stops_the_run",
         .files = chain(66),
         .args = {"d0.cfg"},
         .out = Out({{"  parsing config d0.cfg", too_deep, ""}}),
         .exit_code = 255,
         .after = {{"d.flg", Flag::kAbsent}}});
    {
      // b.cfg is not part of the chain. It is a due job for the command line, to show whether the
      // run goes on after the stop.
      std::vector<std::pair<std::string, std::string>> deep = chain(5000);
      deep.push_back({"b.cfg", Job("b", "daily")});
      add({.name = "include_nested_5000_deep_stops_the_run",
           .files = deep,
           .args = {"d0.cfg", "b.cfg"},
           .out = Out({{"  parsing config d0.cfg", too_deep, ""}}),
           .exit_code = 255,
           .after = {{"d.flg", Flag::kAbsent}, {"b.flg", Flag::kAbsent}}});
      // The chain has set no values when it stops, and under -k the second config is read as if it
      // came first. The exit code still tells of the failure.
      add({.name = "host_include_nested_5000_deep_fails_alone_with_keep_going",
           .files = deep,
           .args = {"-k", "d0.cfg", "b.cfg"},
           .out = Out({{"  parsing config d0.cfg", too_deep, ""}, Done("b"), {kLeak}}),
           .exit_code = 255,
           .after = {{"d.flg", Flag::kAbsent}, {"b.flg", Flag::kToday}},
           .log = Log("b"),
           .only = "host"});
    }
    // The three long lines go past the limit only by their blanks and comments. The length must
    // therefore be judged on the value that is left after both are taken off, or good configs with
    // wide margins would stop.
    add({.name = "comment_and_blanks_past_the_line_limit_are_harmless",
         .files = {{"a.cfg",
                    Cfg({"fileecho NEWFILES", "filename {D}files{S}a.zip", "description Daily",
                         "runstring {PROC} @FileName@ @FileEcho@ @Description@" +
                             std::string(300, ' ') + "; a comment",
                         "flagname {D}a.flg" + std::string(250, '\t'),
                         "when daily ;" + std::string(300, 'c')})}},
         .args = {"a.cfg"},
         .out = Out({Done("a"), {kLeak}}),
         .after = {{"a.flg", Flag::kToday}},
         .log = Log("a")});
    // The value is dropped anyway, so its length does no harm: the warning is the one a short line
    // gets, and the job after it is still read.
    add({.name = "unknown_keyword_longer_than_a_line_keeps_its_warning",
         .files = {{"a.cfg", Cfg({"colour " + std::string(300, 'r')}) + Job("a", "monthly 0")}},
         .args = {"a.cfg"},
         .out = Out({{"  parsing config a.cfg", "Warning: {DU}A.CFG(1): unknown keyword - COLOUR",
                      "  nothing to send today", ""},
                     {kLeak}})});
  }

  // --- Faults mended in every build ---------------------------------------------------------
  add({.name = "runstring_too_long_after_expansion_never_runs",
       .files = {{"a.cfg", Cfg({"fileecho NEWFILES", "filename {D}" + std::string(150, 'f'),
                                "description Daily", "runstring {PROC} @FileName@ @FileName@",
                                "flagname {D}a.flg", "when daily"})}},
       .args = {"a.cfg"},
       .out = Out(
           {{"  parsing config a.cfg", "Fatal: runstring is too long after macro expansion", ""}}),
       .exit_code = 255,
       .after = {{"a.flg", Flag::kAbsent}}});
  // The name has no directory, so the program's own is put before its 240 letters, and the two
  // together are too long. The fault appears only when the path is completed, so the stop gives no
  // line of the config.
  add({.name = "flagname_too_long_for_the_program_directory",
       .files = {{"a.cfg", Cfg({"fileecho NEWFILES", "filename {D}files{S}a.zip",
                                "description Daily", "runstring {PROC} @FileName@",
                                "flagname " + std::string(240, 'g'), "when daily"})}},
       .args = {"a.cfg"},
       .out = Out({{"  parsing config a.cfg", "Fatal: flagname is too long", ""}}),
       .exit_code = 255});
  // The flag is made before the processor starts, so a job whose send could not be recorded is not
  // sent at all; otherwise the next run would send it again. The empty log shows this order.
  add({.name = "flag_that_cannot_be_created_stops_the_run_before_the_processor",
       .files = {{"a.cfg",
                  Cfg({"fileecho NEWFILES", "filename {D}files{S}a.zip", "description Daily",
                       "runstring {PROC} @FileName@ @FileEcho@ @Description@",
                       "flagname {D}nodir{S}a.flg", "when daily"})},
                 {"b.cfg", Job("b", "daily")}},
       .args = {"a.cfg", "b.cfg"},
       .out =
           Out({{"  parsing config a.cfg", "Fatal: Unable to create file {D}nodir{S}a.flg", ""}}),
       .exit_code = 255,
       .after = {{"nodir/a.flg", Flag::kAbsent}, {"b.flg", Flag::kAbsent}}});
  // The file inside makes a.flg a directory. It is dated yesterday so that its date cannot make
  // the job look already sent today, which would end the row before the fault is met.
  add({.name = "flag_that_is_a_directory_stops_the_run_before_the_processor",
       .files = {{"a.cfg", Job("a", "daily")}, {"a.flg/keep", ""}},
       .aged = {{"a.flg", 1}},
       .args = {"a.cfg"},
       .out = Out({{"  parsing config a.cfg", "Fatal: Unable to create file {D}a.flg", ""}}),
       .exit_code = 255});
  // The name has no directory and is completed like any other flag, hence {P}NUL in the message.
  // On the host NUL is an ordinary file name, so the row does not apply there.
  add({.name = "flag_on_a_device_is_never_written",
       .files = {{"a.cfg",
                  Cfg({"fileecho NEWFILES", "filename {D}files{S}a.zip", "description Daily",
                       "runstring {PROC} @FileName@", "flagname NUL", "when daily"})}},
       .args = {"a.cfg"},
       .out = Out({{"  parsing config a.cfg", "Fatal: Unable to create file {P}NUL", ""}}),
       .exit_code = 255,
       .except = "host"});
  // Reading /dev/zero would not come to an end, so the program has to refuse it before it reads,
  // and with the same message as for a missing config.
  add({.name = "config_on_a_device_is_a_file_that_cannot_be_read",
       .args = {"/dev/zero"},
       .out =
           Out({{"  parsing config /dev/zero", "Fatal: config was NOT parsed successfully", ""}}),
       .exit_code = 255,
       .only = "host"});
  // The same rule for the device name of the other builds. The row has a name of its own because
  // both rows are in the table whichever build runs.
  add({.name = "config_on_a_device_is_a_file_that_cannot_be_read_nul",
       .args = {"NUL"},
       .out = Out({{"  parsing config NUL", "Fatal: config was NOT parsed successfully", ""}}),
       .exit_code = 255,
       .except = "host"});
  // Both configs run twice. If a.flg.lock served as the lock of a.flg, the first job could date or
  // remove the flag of the second, and the second round would not find both jobs sent. The log has
  // the first job's record twice, because the second config inherits a runstring whose macros were
  // already expanded.
  add({.name = "flag_named_like_another_jobs_old_lock_file_is_its_own_flag",
       .files = {{"a.cfg", Job("a", "daily")},
                 {"b.cfg",
                  Cfg({"filename {D}files{S}b.zip", "flagname {D}a.flg.lock", "when daily"})}},
       .args = {"a.cfg", "b.cfg", "a.cfg", "b.cfg"},
       .out = Out({Done("a"),
                   {"  parsing config b.cfg", "  sending file {D}files{S}b.zip",
                    "\r  creating flag {D}a.flg.lock", "done!", ""},
                   {"  parsing config a.cfg", "  a.zip had been already sent today", ""},
                   {"  parsing config b.cfg", "  b.zip had been already sent today", ""},
                   {kLeak}}),
       .after = {{"a.flg", Flag::kTodayEmpty}, {"a.flg.lock", Flag::kTodayEmpty}},
       .log = Log("a") + Log("a")});
  {
    // A command that fits in the end, though the first macro alone makes it longer than a line:
    // each of the 18 @FileEcho@ shrinks to one byte.
    std::string echoes;
    // Each macro is 10 bytes and becomes the single letter E, so 180 bytes shrink to 18. With "sh
    // proc.sh " before it, the command is 11 + 87 + 1 + 180 = 279 bytes after the first macro and
    // 117 at the end, just inside the 118 that DPMI allows.
    for (int i = 0; i < 18; ++i) echoes += "@FileEcho@";
    const std::string f87(87, 'f');
    add({.name = "runstring_is_judged_after_every_macro_is_expanded",
         .files = {{"a.cfg", Cfg({"fileecho E", "filename " + f87, "description Daily",
                                  "runstring {PROC} @FileName@ " + echoes, "flagname {D}a.flg",
                                  "when daily"})}},
         .args = {"a.cfg"},
         .out = Out({{"  parsing config a.cfg", "  sending file " + f87,
                      "\r  creating flag {D}a.flg", "done!", ""},
                     {kLeak}}),
         .after = {{"a.flg", Flag::kToday}},
         .log = f87 + " " + std::string(18, 'E') + "\n"});
  }
  // Bytes reach the processor and the file system as written, in no other code page's reading.
  const Scenario unconverted = {
      .name = "bytes_are_never_converted",
      .files = {{"a.cfg",
                 Cfg({"fileecho NEWFILES", "filename {D}files{S}a.zip", "description \xE4\xA0\x8F",
                      "runstring {PROC} @Description@", "flagname {D}\xE4.flg", "when daily"})}},
      .args = {"a.cfg"},
      .out = Out({{"  parsing config a.cfg", "  sending file {D}files{S}a.zip",
                   "\r  creating flag {D}\xE4.flg", "done!", ""},
                  {kLeak}}),
      .after = {{"\xE4.flg", Flag::kToday}},
      .log = "\xE4\xA0\x8F\n",
      .except = "w32"};
  // Passed as a copy, because the row for W32 below is made from the same one.
  add(unconverted);
  // Under wine the host's name of a file is the UTF-8 of its Windows name, which the program
  // spells in the OEM code page: 437 under the profile's locale, where byte E4 is a sigma (the
  // ANSI code page 1252 would read it as an a with diaeresis). Wine's cmd writes its redirected
  // output in the ANSI code page, so the processor's log cannot tell.
  Scenario w32_unconverted = unconverted;
  // A name of its own, as the copied row is in the table as well.
  w32_unconverted.name = "bytes_are_never_converted_w32";
  // One byte, two readings: the flag must exist under the sigma's UTF-8 bytes, CE A3, and must not
  // exist under those of the a with diaeresis, C3 A4.
  w32_unconverted.after = {{"\xCE\xA3.flg", Flag::kToday}, {"\xC3\xA4.flg", Flag::kAbsent}};
  w32_unconverted.log = "";
  // Needed beside the empty log, which alone would demand that the processor did not run.
  w32_unconverted.ignore_log = true;
  w32_unconverted.only = "w32";
  // The copy brought "w32" along in this field. Left there, it would skip the row in the one build
  // it is for.
  w32_unconverted.except = "";
  add(w32_unconverted);
  // A current directory of 240 bytes: only names of up to 14 bytes fit beside it.
  add({.name = "config_whose_full_path_does_not_fit_is_never_read",
       .files = {{"{W}abcdefghijklmn", Job("a", "daily")}},
       .args = {"abcdefghijklmnop.cfg"},
       .out = Out({{"  parsing config abcdefghijklmnop.cfg",
                    "Fatal: config was NOT parsed successfully", ""}}),
       .exit_code = 255,
       .after = {{"a.flg", Flag::kAbsent}},
       .work_dir_length = 240});
  // The config's name, 5 bytes, fits beside the directory, but the flag's, 20 bytes, does not. The
  // flags directory exists, so length is the only fault. The row before it works likewise: it
  // plants a due job under the wanted name cut to 14 bytes, which a run using the shortened path
  // would find and send.
  add({.name = "flag_whose_full_path_does_not_fit_is_never_used",
       .files = {{"{W}j.cfg", Cfg({"fileecho NEWFILES", "filename {D}files{S}a.zip",
                                   "description Daily", "runstring {PROC} @FileName@",
                                   "flagname flags{S}abcdefghij.flg", "when daily"})},
                 {"{W}flags/keep", ""}},
       .args = {"j.cfg"},
       .out = Out({{"  parsing config j.cfg", "Fatal: flagname is too long", ""}}),
       .exit_code = 255,
       .work_dir_length = 240});

  for (Scenario& s : ScheduleRows()) add(s);
  for (Scenario& s : MissingKeywordRows()) add(s);
  for (Scenario& s : StandinBuildRows()) add(s);
  return all;
}

// Failures name the row, not its bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// Holds no state. The test makes a sandbox of its own for each row, so rows cannot see one
// another's files and may run in any order.
class ScenarioTest : public testing::TestWithParam<Scenario> {};

// A directory below the sandbox whose full path, as the program sees it, has that many bytes.
std::string LongWorkDir(const Sandbox& box, int length) {
  // Starts from the sandbox itself and adds directories until the path is long enough. The length
  // is measured on the path the program sees, which may differ from the host's.
  std::string dir;
  while (static_cast<int>(box.ProgramPath(dir).size()) < length) {
    int missing = length - static_cast<int>(box.ProgramPath(dir).size());
    // Each name has at most 60 letters, well within what a file system takes for one name, and
    // after the first a slash is counted too. With 150 bytes missing below a first directory, the
    // passes add 61, 61 and 28 bytes: names of 60, 60 and 27 letters with their slashes.
    int part = std::min(missing - (dir.empty() ? 0 : 1), 60);
    // A single missing byte leaves nothing for the name once the slash is counted; a directory
    // needs at least one letter.
    if (part < 1) part = 1;
    dir += (dir.empty() ? "" : "/") + std::string(static_cast<size_t>(part), 'w');
  }
  return dir;
}

// Carries out one row: decide whether this build takes it, fill the sandbox, run once, then
// compare. The comparisons are EXPECTs, so one failing row reports its output, exit code, flags
// and log together.
TEST_P(ScenarioTest, Run) {
  const Scenario& s = GetParam();
  // The skips come before the sandbox is made, so a row for another build costs nothing and leaves
  // nothing behind.
  if (!s.only.empty() && s.only != CurrentProfile().name) GTEST_SKIP() << "only " << s.only;
  if (!s.except.empty() && s.except == CurrentProfile().name) GTEST_SKIP() << "not " << s.except;
  if (s.limits.processes != 0 && !CurrentProfile().native) GTEST_SKIP() << "needs the bare program";
  Sandbox box;
  // Must come before the configs are expanded, because their {PROC} stands for the call that is
  // set here.
  box.SetProcessorCall(box.WriteProcessor(s.processor_exit, s.processor_extra));
  std::string work_dir = s.work_dir;
  // The length can be met only now, since it depends on where this sandbox lies.
  if (s.work_dir_length > 0) work_dir = LongWorkDir(box, s.work_dir_length);
  if (!work_dir.empty()) box.MakeDir(work_dir);
  for (const auto& [path, bytes] : s.files) {
    std::string where = path;
    // Takes the three characters of "{W}" off and puts the working directory in their place. This
    // is done for the start of a path only, and before the write, as the directory's name is not
    // known to the table.
    if (where.rfind("{W}", 0) == 0) where = work_dir + "/" + where.substr(3);
    box.Write(where, box.Expand(bytes));
  }
  for (const auto& [path, days] : s.aged) {
    // Lets a row ask for a flag by its age alone: {"a.flg", 7} makes an empty flag dated a week
    // ago.
    if (!box.Exists(path)) box.Write(path, "");
    box.SetAgeDays(path, days);
  }
  std::vector<std::string> args;
  for (const std::string& a : s.args) args.push_back(box.Expand(a));

  RunOptions options;
  options.args = args;
  options.limits = s.limits;
  options.unprivileged = s.unprivileged;
  options.work_dir = work_dir;
  // Comes after the files are written, so that what is handed over exists, and before the run,
  // which uses the same options.
  for (const std::string& path : s.run_users_own)
    GiveToUnprivilegedUser(box.HostPath(path), options);
  RunResult r = box.Run(options);

  EXPECT_EQ(r.out, box.Expand(s.out));
  EXPECT_EQ(r.exit_code, s.exit_code);
  // Looks at the files after the run has ended, when the program has finished with its flags.
  for (const auto& [path, state] : s.after) {
    switch (state) {
      case Flag::kAbsent:
        EXPECT_FALSE(box.Exists(path)) << path;
        break;
      // The date alone. A row that cares about the contents has to use one of the two states
      // below.
      case Flag::kToday:
        EXPECT_TRUE(box.DatedToday(path)) << path;
        break;
      // For a flag the program made itself: it must be dated and have nothing written into it.
      case Flag::kTodayEmpty:
        EXPECT_TRUE(box.DatedToday(path)) << path;
        EXPECT_EQ(box.Read(path), "") << path;
        break;
      // Looks up the bytes the row wrote before the run, expanded as they were then. The path has
      // to be among the row's files, not only in aged, for the contents to be compared.
      case Flag::kTodayKept:
        EXPECT_TRUE(box.DatedToday(path)) << path;
        for (const auto& [name, bytes] : s.files) {
          if (name == path) {
            EXPECT_EQ(box.Read(path), box.Expand(bytes)) << path;
          }
        }
        break;
      // Serves a flag left with its old date and one dated tomorrow, both of which the run must
      // not touch.
      case Flag::kNotToday:
        EXPECT_FALSE(box.DatedToday(path)) << path;
        break;
    }
  }
  // Has to be asked first: a row that sets it has an empty log too, and the next branch would take
  // that as a demand that the processor did not run.
  if (s.ignore_log) {
    // nothing to compare
  } else if (s.log.empty()) {
    // The message shows what the processor recorded, so a failure tells which job was sent by
    // mistake.
    EXPECT_FALSE(box.Exists("proc.log")) << "the processor ran: " << box.Read("proc.log");
  } else {
    EXPECT_EQ(box.ProcessorLog(), box.Expand(s.log));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ScenarioTest, testing::ValuesIn(Scenarios()),
                         [](const testing::TestParamInfo<Scenario>& info) {
                           // googletest takes letters, digits and underscores here and wants no
                           // name twice, which is the reason for spelt-out values and profile
                           // suffixes in the rows.
                           return info.param.name;
                         });

// --help in every build: the usage, each option of the run, and where the manuals are (the
// host's manual pages; beside the other builds' programs their text manuals, as the zip ships
// them).
TEST(EveryBuildHelpTest, NamesEveryOptionAndTheManuals) {
  bool host = CurrentProfile().name == "host";
  // The config named after the option does not exist in the sandbox, so the exit code 0 shows that
  // the help ends the run before a config is opened.
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    Sandbox box;
    RunResult r = box.Run({option, "a.cfg"});
    EXPECT_EQ(r.exit_code, 0);
    // A search backwards from position 0 can match only at the start, so this asks whether the
    // output begins with banner, usage and a blank line.
    EXPECT_EQ(r.out.rfind(box.Expand("{BANNER}\r\n{USAGE}\r\n\r\n"), 0), 0u) << r.out;
    // The CR LF and the two blanks tie each option to the start of its own line, so that a mention
    // inside another option's text does not count.
    for (const char* text : {"\r\n  -k, --keep-going  ", "\r\n  --catch-up  ", "\r\n  -h, --help  ",
                             "\r\n  -V, --version  ", "\r\n  --  "}) {
      EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    }
    // The W32 zip adds a manual of that build's own.
    const std::string manuals =
        host ? "\r\nmanual pages: hatchlet(1), hatchlet-check(1)\r\n\r\n"
        : CurrentProfile().name == "w32"
            ? "\r\ntext manuals beside the program: hatchlet-w32.txt, hatchlet.txt, "
              "hatchlet-check.txt\r\n\r\n"
            : "\r\ntext manuals beside the program: hatchlet.txt, hatchlet-check.txt\r\n\r\n";
    // True when the manuals' text is the very end of the output. If it is missing, rfind gives
    // npos and the difference wraps round to the output's size plus one, which an output longer
    // than the text cannot match.
    EXPECT_EQ(r.out.size() - r.out.rfind(manuals), manuals.size()) << r.out;
    EXPECT_FALSE(box.Exists("proc.log"));
  }
}

}  // namespace
}  // namespace e2e
