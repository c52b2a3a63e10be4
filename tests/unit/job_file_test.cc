// The job's own file in the plan, in every build: sendif (always, exists, changed) against the
// file's dates and the flag's, newest against the matches a backend finds, the order of those
// tests among the run's steps, and the plan made again under the lock; and the pure rules of
// masks and of names unsafe in a command.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/driver.h"
#include "platform/rules/file_mask.h"
#include "test_text.h"

namespace hatchlet {
namespace {

// "\" separates in every build.
const char kFile[] = "files\\a.zip";
const char kMask[] = "files\\nodelist.*";

// 2027-01-06, a Wednesday, at noon.
ClockMoment Wednesday() { return ClockMoment{{2027, 1, 6, 12, 0, 0}, 3}; }

PackedFileTime At(int32_t days, int32_t hour = 12, int32_t minute = 0, int32_t second = 0) {
  DateParts d = AddDays({2027, 1, 6, 0, 0, 0}, days);
  d.hour = hour;
  d.minute = minute;
  d.second = second;
  return PackFileTime(d);
}

struct FakeFile {
  std::string name;  // the full name; for a mask's matches, as the directory part + last part
  PackedFileTime date;
  PackedFileTime arrival = kMissingFile;  // kMissingFile: as the date
};

// A flag look and the job's files as a backend would tell them; every file test is counted.
class FileLooker : public FlagLooker {
 public:
  FileLooker(FlagLook look, std::vector<FakeFile> files) : look_(look), files_(std::move(files)) {}
  FlagLook Look(const ShortStr&, const ShortStr&) override { return look_; }
  PackedFileTime FileDateOf(const ShortStr& name) override {
    ++file_looks;
    const FakeFile* f = Find(Str(name));
    return f == nullptr ? kMissingFile : f->date;
  }
  PackedFileTime ArrivalDateOf(const ShortStr& name) override {
    ++file_looks;
    const FakeFile* f = Find(Str(name));
    if (f == nullptr) return kMissingFile;
    return f->arrival == kMissingFile ? f->date : f->arrival;
  }
  // The mask's matches: every file of its directory, as a backend hands over what matched.
  void MatchesOf(const ShortStr& mask, GrowableArray<FileMatch>& matches) override {
    ++file_looks;
    std::string directory = Str(DirectoryPart(mask));
    for (const FakeFile& f : files_) {
      if (f.name.rfind(directory, 0) != 0) continue;
      std::string last = f.name.substr(directory.size());
      if (MaskMatches(NamePart(mask), Short(last))) matches.Append({Short(last), f.date});
    }
  }
  void SetFiles(std::vector<FakeFile> files) { files_ = std::move(files); }
  int file_looks = 0;

 private:
  const FakeFile* Find(const std::string& name) const {
    for (const FakeFile& f : files_) {
      if (f.name == name) return &f;
    }
    return nullptr;
  }
  FlagLook look_;
  std::vector<FakeFile> files_;
};

JobReading Reading(SendIf sendif, bool newest, const std::string& when = "daily") {
  JobReading r;
  r.values = {"NEWFILES", newest ? kMask : kFile, "Daily", "post @FileName@ @FileNameOnly@",
              "flags\\a.flg"};
  r.values.newest = newest;
  r.sendif = sendif;
  r.when = Short(when);
  r.origins[kValueWhen] = {true, "A.CFG(6)"};
  r.schedule = ReadSchedule(r.when);
  r.due = ScheduleNames(r.schedule, 6, 3);
  return r;
}

// A name unsafe in the build's interpreter: sh reads ';' and "$(", cmd.exe reads neither.
bool ShellReads(const char* name) { return UnsafeInCommand(InterpreterQuoting(), ShortStr(name)); }

struct FileCase {
  std::string name;
  SendIf sendif = SendIf::kAlways;
  bool newest = false;
  std::vector<FakeFile> files;
  PackedFileTime flag = kMissingFile;
  std::string when = "daily";
  bool force = false;
  bool catch_up = false;
  bool mark_sent = false;
  JobOutcome outcome;
  std::string text;  // the skip line or the fatal text
  std::string sent;  // the file sent: the command's @FileName@
  int matches = -1;  // newest: the usable matches
  int unsafe = 0;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

std::string Waits(const std::string& name) {
  return "  " + name + " is not there yet, nothing to send today";
}
std::string Unchanged(const std::string& name) {
  return "  " + name + " has not changed since it was last sent";
}

std::vector<FileCase> Cases() {
  const FakeFile old_file{kFile, At(-3)};
  const std::string long_name = std::string(250, 'n');
  return {
      // sendif always: as before, whatever the file is.
      {.name = "always_sends_a_missing_file", .outcome = JobOutcome::kSend, .sent = kFile},
      {.name = "exists_sends_a_file_that_is_there",
       .sendif = SendIf::kExists,
       .files = {old_file},
       .outcome = JobOutcome::kSend,
       .sent = kFile},
      {.name = "exists_waits_for_a_missing_file",
       .sendif = SendIf::kExists,
       .outcome = JobOutcome::kNotThere,
       .text = Waits("a.zip")},
      {.name = "changed_waits_for_a_missing_file",
       .sendif = SendIf::kChanged,
       .flag = At(-1),
       .outcome = JobOutcome::kNotThere,
       .text = Waits("a.zip")},
      // No flag, one made for a lock, one dated ahead: never sent, so any file is new.
      {.name = "changed_sends_without_a_flag",
       .sendif = SendIf::kChanged,
       .files = {old_file},
       .outcome = JobOutcome::kSend,
       .sent = kFile},
      {.name = "changed_sends_over_a_flag_made_for_a_lock",
       .sendif = SendIf::kChanged,
       .files = {{kFile, At(-10000)}},
       .flag = PackFileTime({1980, 1, 1, 0, 0, 0}),
       .outcome = JobOutcome::kSend,
       .sent = kFile},
      {.name = "changed_sends_over_a_flag_dated_ahead",
       .sendif = SendIf::kChanged,
       .files = {old_file},
       .flag = At(3),
       .outcome = JobOutcome::kSend,
       .sent = kFile},
      {.name = "changed_skips_a_file_older_than_yesterdays_send",
       .sendif = SendIf::kChanged,
       .files = {old_file},
       .flag = At(-1),
       .outcome = JobOutcome::kUnchanged,
       .text = Unchanged("a.zip")},
      {.name = "changed_sends_a_file_modified_after_the_send",
       .sendif = SendIf::kChanged,
       .files = {{kFile, At(-1, 18)}},
       .flag = At(-1),
       .outcome = JobOutcome::kSend,
       .sent = kFile},
      // Unpacked or copied, a file keeps its old modification date; its arrival tells.
      {.name = "changed_sends_an_old_file_that_arrived_after_the_send",
       .sendif = SendIf::kChanged,
       .files = {{kFile, At(-30), At(-1, 13)}},
       .flag = At(-1),
       .outcome = JobOutcome::kSend,
       .sent = kFile},
      // Two seconds are the dates' grain: one second later is the same date.
      {.name = "changed_one_second_after_the_send_is_unchanged",
       .sendif = SendIf::kChanged,
       .files = {{kFile, At(-1, 12, 0, 1)}},
       .flag = At(-1),
       .outcome = JobOutcome::kUnchanged,
       .text = Unchanged("a.zip")},
      {.name = "changed_two_seconds_after_the_send_is_changed",
       .sendif = SendIf::kChanged,
       .files = {{kFile, At(-1, 12, 0, 2)}},
       .flag = At(-1),
       .outcome = JobOutcome::kSend,
       .sent = kFile},
      // The sent-today test comes first: sent today, the file is never looked at.
      {.name = "sent_today_comes_before_the_file",
       .sendif = SendIf::kExists,
       .flag = At(0, 1),
       .outcome = JobOutcome::kSentAlready,
       .text = "  a.zip had been already sent today"},
      // Forced, sendif still applies, against the send of today.
      {.name = "forced_unchanged_file_is_not_sent_again",
       .sendif = SendIf::kChanged,
       .files = {old_file},
       .flag = At(0, 1),
       .force = true,
       .outcome = JobOutcome::kUnchanged,
       .text = Unchanged("a.zip")},
      {.name = "forced_file_changed_since_todays_send_is_sent",
       .sendif = SendIf::kChanged,
       .files = {{kFile, At(0, 2)}},
       .flag = At(0, 1),
       .force = true,
       .outcome = JobOutcome::kSend,
       .sent = kFile},
      {.name = "mark_sent_waits_for_a_missing_file",
       .sendif = SendIf::kExists,
       .mark_sent = true,
       .outcome = JobOutcome::kNotThere,
       .text = Waits("a.zip")},
      // Caught up, the missed Monday's send is judged by the flag of the send before it.
      {.name = "caught_up_unchanged_file_is_not_sent",
       .sendif = SendIf::kChanged,
       .files = {{kFile, At(-12)}},
       .flag = At(-9),
       .when = "weekly Mon",
       .catch_up = true,
       .outcome = JobOutcome::kUnchanged,
       .text = Unchanged("a.zip")},
      {.name = "caught_up_changed_file_is_sent",
       .sendif = SendIf::kChanged,
       .files = {old_file},
       .flag = At(-16),
       .when = "weekly Mon",
       .catch_up = true,
       .outcome = JobOutcome::kSend,
       .sent = kFile},
      {.name = "caught_up_missing_file_waits",
       .sendif = SendIf::kExists,
       .flag = At(-16),
       .when = "weekly Mon",
       .catch_up = true,
       .outcome = JobOutcome::kNotThere,
       .text = Waits("a.zip")},

      // newest: the match is the job's file.
      {.name = "newest_without_a_match_stops",
       .newest = true,
       .files = {{"files\\other.txt", At(-1)}},
       .outcome = JobOutcome::kStop,
       .text = std::string("no file matches ") + kMask,
       .matches = 0},
      {.name = "newest_without_a_match_waits_with_exists",
       .sendif = SendIf::kExists,
       .newest = true,
       .outcome = JobOutcome::kNotThere,
       .text = Waits("nodelist.*"),
       .matches = 0},
      {.name = "newest_without_a_match_waits_with_changed",
       .sendif = SendIf::kChanged,
       .newest = true,
       .flag = At(-7),
       .outcome = JobOutcome::kNotThere,
       .text = Waits("nodelist.*"),
       .matches = 0},
      {.name = "newest_of_one",
       .newest = true,
       .files = {{"files\\nodelist.362", At(-5)}},
       .outcome = JobOutcome::kSend,
       .sent = "files\\nodelist.362",
       .matches = 1},
      {.name = "newest_of_many_is_the_latest_modified",
       .newest = true,
       .files = {{"files\\nodelist.355", At(-12)},
                 {"files\\nodelist.003", At(-1)},
                 {"files\\nodelist.362", At(-5)},
                 {"files\\nodelist.txt.bak", At(-20)}},
       .outcome = JobOutcome::kSend,
       .sent = "files\\nodelist.003",
       .matches = 4},
      {.name = "newest_tie_goes_to_the_greater_name",
       .newest = true,
       .files = {{"files\\nodelist.010", At(-1)},
                 {"files\\nodelist.100", At(-1)},
                 {"files\\nodelist.099", At(-1)}},
       .outcome = JobOutcome::kSend,
       .sent = "files\\nodelist.100",
       .matches = 3},
      // Unsafe in every build's interpreter: passed over, and the older one is sent.
      {.name = "newest_passes_over_a_name_unsafe_in_a_command",
       .newest = true,
       .files = {{"files\\nodelist.1&2", At(0, 9)},
                 {"files\\nodelist.a b", At(0, 8)},
                 {"files\\nodelist.001", At(-7)}},
       .outcome = JobOutcome::kSend,
       .sent = "files\\nodelist.001",
       .matches = 1,
       .unsafe = 2},
      {.name = "newest_of_unsafe_names_alone_matches_nothing",
       .newest = true,
       .files = {{"files\\nodelist.%PATH%", At(-1)}},
       .outcome = JobOutcome::kStop,
       .text = std::string("no file matches ") + kMask,
       .matches = 0,
       .unsafe = 1},
      // A match whose full path passes 255 bytes would be sent cut: some other file.
      {.name = "newest_passes_over_a_match_too_long_as_a_full_path",
       .newest = true,
       .files = {{"files\\nodelist." + long_name, At(0, 1)}, {"files\\nodelist.002", At(-2)}},
       .outcome = JobOutcome::kSend,
       .sent = "files\\nodelist.002",
       .matches = 1},
      {.name = "newest_unchanged_since_the_send_names_the_match",
       .sendif = SendIf::kChanged,
       .newest = true,
       .files = {{"files\\nodelist.362", At(-9)}},
       .flag = At(-7),
       .outcome = JobOutcome::kUnchanged,
       .text = Unchanged("nodelist.362"),
       .matches = 1},
      {.name = "newest_new_match_after_the_send_is_sent",
       .sendif = SendIf::kChanged,
       .newest = true,
       .files = {{"files\\nodelist.362", At(-9)}, {"files\\nodelist.003", At(-2)}},
       .flag = At(-7),
       .outcome = JobOutcome::kSend,
       .sent = "files\\nodelist.003",
       .matches = 2},
  };
}

class JobFileTest : public testing::TestWithParam<FileCase> {};

TEST_P(JobFileTest, Plan) {
  const FileCase& c = GetParam();
  JobReading reading = Reading(c.sendif, c.newest, c.when);
  FlagLook look;
  look.date = c.flag;
  FileLooker looker(look, c.files);
  RunOptions options;
  options.force = c.force;
  options.catch_up = c.catch_up;
  options.mark_sent = c.mark_sent;
  JobPlan plan = PlanJob(reading, Wednesday(), options, looker);

  EXPECT_EQ(plan.outcome, c.outcome);
  if (c.outcome == JobOutcome::kStop) {
    EXPECT_EQ(plan.step, JobStep::kFile);
  }
  if (c.outcome != JobOutcome::kSend) {
    EXPECT_EQ(Str(plan.text), c.text);
  }
  if (c.outcome == JobOutcome::kSentAlready) {
    EXPECT_EQ(looker.file_looks, 0);
  }
  if (c.matches >= 0) {
    EXPECT_EQ(plan.file.matches, c.matches);
  }
  EXPECT_EQ(plan.file.unsafe, c.unsafe);
  if (c.outcome == JobOutcome::kSend) {
    EXPECT_EQ(Str(plan.file.name), c.sent);
    if (!c.mark_sent) {
      // Every macro and the environment show the match.
      EXPECT_EQ(Str(plan.command), "post " + c.sent + " " + Str(NamePart(Short(c.sent))));
      EXPECT_EQ(Str(plan.after.runstring), Str(plan.command));
    }
    for (int i = 0; i < plan.processor.count; ++i) {
      if (std::string(plan.processor.variables[i].name) == "HATCHLET_FILENAME") {
        EXPECT_EQ(Str(plan.processor.variables[i].value), c.sent);
      }
    }
  }
  // The next config starts from the mask or the filename, never from the match.
  EXPECT_EQ(Str(plan.after.filename), Str(reading.values.filename));
  EXPECT_EQ(plan.after.newest, c.newest);
}

INSTANTIATE_TEST_SUITE_P(Table, JobFileTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<FileCase>& info) {
                           return info.param.name;
                         });

// The names an interpreter reads more than a name in, by the build's own interpreter: sh takes
// "x$(touch y)" for a command and "a;b" for two, cmd.exe neither.
TEST(JobFileTest, NamesTheShellWouldReadArePassedOverWhereTheShellReadsThem) {
  for (const char* unsafe : {"nodelist.x$(touch y)", "nodelist.a;b"}) {
    SCOPED_TRACE(unsafe);
    FileLooker looker(
        FlagLook{}, {{std::string("files\\") + unsafe, At(0, 9)}, {"files\\nodelist.001", At(-7)}});
    JobPlan plan = PlanJob(Reading(SendIf::kAlways, true), Wednesday(), {}, looker);
    ASSERT_EQ(plan.outcome, JobOutcome::kSend);
    if (ShellReads(unsafe)) {
      EXPECT_EQ(Str(plan.file.name), "files\\nodelist.001");
      ASSERT_EQ(plan.file.unsafe, 1);
      EXPECT_EQ(Str(plan.file.unsafe_names[0]), std::string("files\\") + unsafe);
    } else {
      EXPECT_EQ(Str(plan.file.name), std::string("files\\") + unsafe);
      EXPECT_EQ(plan.file.unsafe, 0);
    }
  }
}

// Planned again under the lock, the file is looked at again: what changed between the first
// look and the lock decides.
TEST(JobFileLockTest, TheFileAsItIsUnderTheLockDecides) {
  FlagLook first_look;
  first_look.date = At(-7);
  FlagLook held;
  held.judged = true;
  held.date = At(-7);
  struct Case {
    const char* name;
    SendIf sendif;
    std::vector<FakeFile> at_first, under_lock;
    JobOutcome first, second;
    std::string sent;
  };
  const std::vector<Case> cases = {
      {"a newer match appears: it is the one sent",
       SendIf::kChanged,
       {{"files\\nodelist.362", At(-2)}},
       {{"files\\nodelist.362", At(-2)}, {"files\\nodelist.003", At(0, 11)}},
       JobOutcome::kSend,
       JobOutcome::kSend,
       "files\\nodelist.003"},
      {"the match goes away: nothing is sent",
       SendIf::kExists,
       {{"files\\nodelist.362", At(-2)}},
       {},
       JobOutcome::kSend,
       JobOutcome::kNotThere,
       ""},
      {"the file is replaced by one no newer than the send",
       SendIf::kChanged,
       {{"files\\nodelist.362", At(-2)}},
       {{"files\\nodelist.362", At(-9)}},
       JobOutcome::kSend,
       JobOutcome::kUnchanged,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobReading reading = Reading(c.sendif, true);
    FileLooker looker(first_look, c.at_first);
    const JobPlan first = PlanJob(reading, Wednesday(), {}, looker);
    ASSERT_EQ(first.outcome, c.first);
    FileLooker held_looker(held, c.under_lock);
    JobPlan plan = PlanJob(reading, Wednesday(), {}, held_looker, &first);
    EXPECT_EQ(plan.outcome, c.second);
    if (c.second == JobOutcome::kSend) {
      EXPECT_EQ(Str(plan.file.name), c.sent);
    }
  }
  // A file that appears after a plan that found none: that plan takes no lock, so the next run
  // sends it (the run carries out the plan it made).
  FileLooker looker(first_look, {});
  EXPECT_EQ(PlanJob(Reading(SendIf::kExists, false), Wednesday(), {}, looker).outcome,
            JobOutcome::kNotThere);
  looker.SetFiles({{kFile, At(0, 11)}});
  EXPECT_EQ(PlanJob(Reading(SendIf::kExists, false), Wednesday(), {}, looker).outcome,
            JobOutcome::kSend);
}

// A run spends no file test on a job that is not due, nor on one sent whatever its file is; the
// check looks at the file of every job.
TEST(JobFileOrderTest, TheFileIsLookedAtOnlyWhereItDecides) {
  class CheckLooker : public FileLooker {
   public:
    using FileLooker::FileLooker;
    bool LooksAtJobsNotDue() const override { return true; }
  };
  FileLooker not_due(FlagLook{}, {{"files\\nodelist.1", At(-1)}});
  PlanJob(Reading(SendIf::kChanged, true, "weekly Mon"), Wednesday(), {}, not_due);
  EXPECT_EQ(not_due.file_looks, 0);
  FileLooker always(FlagLook{}, {{kFile, At(-1)}});
  PlanJob(Reading(SendIf::kAlways, false), Wednesday(), {}, always);
  EXPECT_EQ(always.file_looks, 0);
  CheckLooker check(FlagLook{}, {{"files\\nodelist.1", At(-1)}});
  JobPlan plan = PlanJob(Reading(SendIf::kChanged, true, "weekly Mon"), Wednesday(), {}, check);
  EXPECT_EQ(plan.outcome, JobOutcome::kNotDue);
  EXPECT_EQ(Str(plan.file.name), "files\\nodelist.1");
  EXPECT_EQ(Str(plan.command), "post files\\nodelist.1 nodelist.1");
}

TEST(FileMaskTest, MatchesByteForByte) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"nodelist.*", "nodelist.362", true},
      {"nodelist.*", "nodelist.", true},
      {"nodelist.*", "nodelist", false},
      {"nodelist.*", "NODELIST.362", false},  // letter case as written
      {"nodelist.???", "nodelist.362", true},
      {"nodelist.???", "nodelist.36", false},
      {"nodelist.???", "nodelist.3621", false},
      {"*", "", true},
      {"*", "anything at all", true},
      {"", "", true},
      {"", "a", false},
      {"?", "", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "abcbc", true},
      {"a*b*c", "acb", false},
      {"*.zip", "a.zip.zip", true},
      {"*.zip", "a.zip.gz", false},
      {"**x", "x", true},
      {"a?c*", "abc", true},
      {"files.lst", "files.lst", true},
      {"files.lst", "files.lsT", false},
      {"*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " ~ " + c.name);
    EXPECT_EQ(MaskMatches(ShortStr(c.mask), ShortStr(c.name)), c.matches);
  }
}

TEST(FileMaskTest, NamesUnsafeInACommandByInterpreter) {
  struct Case {
    const char* name;
    bool sh, cmd;
  };
  const Case cases[] = {
      {"nodelist.362", false, false},
      {"files-2027_01.zip", false, false},
      {"a b", true, true},
      {"a\tb", true, true},
      {"a\x01z", true, true},
      {"a\x7fz", true, true},
      {"x$(touch y)", true, true},  // the blank, in every build
      {"x$(touch_y)", true, false},
      {"a;b", true, false},
      {"a&b", true, true},
      {"a|b", true, true},
      {"a>b", true, true},
      {"a^b", true, true},
      {"50%", true, true},
      {"\"q\"", true, true},
      {"it's", true, false},
      {"a`b`", true, false},
      {"a\\b", true, false},
      {"a=b", true, false},
      {"a!b", true, false},
      {"a#b", true, false},
      {"~a", true, false},
      {"a[1]", true, false},
      {"a*", true, false},
      {"a?", true, false},
      {"\xe0\xa1.txt", false, false},  // code page 866 letters are letters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UnsafeInCommand(QuotingStyle::kPosixShell, ShortStr(c.name)), c.sh);
    EXPECT_EQ(UnsafeInCommand(QuotingStyle::kWindowsCmd, ShortStr(c.name)), c.cmd);
    EXPECT_EQ(UnsafeInCommand(QuotingStyle::kDosCommand, ShortStr(c.name)), c.cmd);
  }
}

}  // namespace
}  // namespace hatchlet
