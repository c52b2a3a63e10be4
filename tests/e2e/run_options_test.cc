// The host run's options, run for real: --keep-going past configs that stop the run, --catch-up
// of a day missed since the flag's date, -q, --strict, --force, --mark-sent, refused options and
// --help. Schedules are written from the real date.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "case_dates.h"
#include "harness.h"
#include "host_runs.h"

namespace e2e {
namespace {

// The weekday name and the day of the month `days` days from today.
struct Day {
  std::string weekday;
  int day_of_month;
};
Day DaysFromToday(int days) {
  Date date = LocalDate(NoonFromToday(days));
  static const char* const kNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  return {kNames[Weekday(date)], date.day};
}

class RunOptionsTest : public HostRunTest {
 protected:
  void SetUp() override {
    HostRunTest::SetUp();
    if (IsSkipped()) return;
    box_.SetProcessorCall(box_.WriteProcessor(0));
    box_.MakeDir("flags");
  }

  // A job posting files/NAME.zip with its description, flag flags/NAME.flg; `lines` replace or
  // add lines by their keyword ("" drops the keyword).
  void WriteJob(const std::string& name, const std::string& when,
                const std::vector<std::pair<std::string, std::string>>& lines = {}) {
    std::vector<std::pair<std::string, std::string>> job = {
        {"fileecho", "NEWFILES"},
        {"filename", "{D}files/" + name + ".zip"},
        {"description", "about-" + name},
        {"runstring", "{PROC} @FileName@ @Description@"},
        {"flagname", "{D}flags/" + name + ".flg"},
        {"when", when}};
    for (const auto& [keyword, value] : lines) {
      bool replaced = false;
      for (auto& l : job) {
        if (l.first == keyword) {
          l.second = value;
          replaced = true;
        }
      }
      if (!replaced) job.push_back({keyword, value});
    }
    std::vector<std::string> text;
    for (const auto& [keyword, value] : job) {
      if (!value.empty()) text.push_back(keyword + " " + value);
    }
    box_.Write(name + ".cfg", box_.Expand(Lines(text)));
  }

  std::string Sent(const std::string& name) {
    return box_.Expand("{D}files/" + name + ".zip about-" + name + "\n");
  }
};

TEST_F(RunOptionsTest, KeepGoingSendsTheLaterJobsAndEndsWith255) {
  WriteJob("good", "daily");
  // Sets a description, then stops at a wrong schedule: the next config must not see it.
  WriteJob("broken", "sometimes", {{"description", "broken-description"}});
  WriteJob("carried", "daily", {{"description", ""}});
  WriteJob("failing", "daily", {{"runstring", "sh -c 'exit 3' @FileName@"}});
  WriteJob("noflagdir", "daily", {{"flagname", "{D}nodir/x.flg"}});
  WriteJob("last", "daily");
  box_.Write("flags/failing.flg", "");
  box_.SetAgeDays("flags/failing.flg", 3);

  RunResult r = box_.Run(
      {"-k", "good.cfg", "broken.cfg", "carried.cfg", "failing.cfg", "noflagdir.cfg", "last.cfg"});
  EXPECT_EQ(r.exit_code, 255) << r.out;
  EXPECT_NE(r.out.find(box_.Expand("Fatal: {DU}BROKEN.CFG(6): wrong value of keyword \"When\"\r\n"
                                   "\r\n  parsing config carried.cfg\r\n")),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Fatal: fileecho processor returned non-zero exitcode\r\n\r\n"),
            std::string::npos);
  EXPECT_NE(r.out.find(box_.Expand("Fatal: Unable to create file {D}nodir/x.flg\r\n\r\n")),
            std::string::npos);
  EXPECT_NE(r.out.find("[memory leak = 0]"), std::string::npos) << r.out;
  // The carried description is the good job's, as it was before the broken config.
  EXPECT_EQ(box_.ProcessorLog(),
            Sent("good") + box_.Expand("{D}files/carried.zip about-good\n") + Sent("last"));
  EXPECT_TRUE(box_.DatedToday("flags/good.flg"));
  EXPECT_TRUE(box_.DatedToday("flags/carried.flg"));
  EXPECT_TRUE(box_.DatedToday("flags/last.flg"));
  EXPECT_FALSE(box_.DatedToday("flags/failing.flg"));  // its old date stays
  EXPECT_TRUE(box_.Exists("flags/failing.flg"));
  EXPECT_FALSE(box_.Exists("nodir"));
}

// Without -k the first stop ends the run, as it always has.
TEST_F(RunOptionsTest, WithoutKeepGoingTheFirstStopEndsTheRun) {
  WriteJob("failing", "daily", {{"runstring", "sh -c 'exit 3' @FileName@"}});
  WriteJob("last", "daily");
  RunResult r = box_.Run({"failing.cfg", "last.cfg"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out.find("last.cfg"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("[memory leak"), std::string::npos) << r.out;
  EXPECT_FALSE(box_.Exists("proc.log"));
}

// A signal stops a keep-going run all the same.
TEST_F(RunOptionsTest, KeepGoingStillStopsForASignal) {
  box_.Write("slow.sh", "touch " + box_.HostPath("started") + "\nsleep 5\nexit 3\n");
  WriteJob("slow", "daily", {{"runstring", "sh " + box_.HostPath("slow.sh") + " @FileName@"}});
  WriteJob("last", "daily");
  Running run = box_.Start({.args = {"-k", "slow.cfg", "last.cfg"}});
  AwaitFile("started");
  kill(run.pid, SIGTERM);
  RunResult r = Sandbox::Wait(run);
  EXPECT_EQ(r.exit_code, 255) << r.out;
  EXPECT_NE(r.out.find("Fatal: the run was stopped by a signal"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("last.cfg"), std::string::npos) << r.out;
  EXPECT_FALSE(box_.Exists("flags/last.flg"));
}

TEST_F(RunOptionsTest, CatchUpSendsAMissedWeeklyAndMonthlyDayOnce) {
  Day yesterday = DaysFromToday(-1);
  WriteJob("weekly", "weekly " + yesterday.weekday);
  WriteJob("monthly", "monthly " + std::to_string(yesterday.day_of_month));
  for (const char* flag : {"flags/weekly.flg", "flags/monthly.flg"}) {
    box_.Write(flag, "");
    box_.SetAgeDays(flag, 3);
  }
  RunResult r = box_.Run({"--catch-up", "weekly.cfg", "monthly.cfg"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Count(r.out, "done!\r\n"), 2) << r.out;
  EXPECT_EQ(box_.ProcessorLog(), Sent("weekly") + Sent("monthly"));
  EXPECT_TRUE(box_.DatedToday("flags/weekly.flg"));

  // Made up once: the next run finds nothing missed since today's send.
  r = box_.Run({"--catch-up", "weekly.cfg", "monthly.cfg"});
  EXPECT_EQ(Count(r.out, "  nothing to send today\r\n"), 2) << r.out;
  // A day later, as if today's send were yesterday's, the schedule holds again.
  box_.SetAgeDays("flags/weekly.flg", 1);
  box_.SetAgeDays("flags/monthly.flg", 1);
  r = box_.Run({"--catch-up", "weekly.cfg", "monthly.cfg"});
  EXPECT_EQ(Count(r.out, "  nothing to send today\r\n"), 2) << r.out;
  EXPECT_EQ(box_.ProcessorLog(), Sent("weekly") + Sent("monthly"));
}

TEST_F(RunOptionsTest, CatchUpLeavesJobsNeverSentAndMissedDaysWithoutIt) {
  Day yesterday = DaysFromToday(-1);
  WriteJob("never", "weekly " + yesterday.weekday);  // no flag file: never sent
  WriteJob("plain", "weekly " + yesterday.weekday);
  box_.Write("flags/plain.flg", "");
  box_.SetAgeDays("flags/plain.flg", 3);
  RunResult r = box_.Run({"--catch-up", "never.cfg"});
  EXPECT_EQ(r.out.find("sending"), std::string::npos) << r.out;
  r = box_.Run({"plain.cfg"});  // without --catch-up a missed day stays missed
  EXPECT_EQ(r.out.find("sending"), std::string::npos) << r.out;
  EXPECT_FALSE(box_.Exists("proc.log"));
  EXPECT_FALSE(box_.Exists("flags/never.flg"));
}

// A job that --catch-up makes due meets the judgement, the lock, the texts and the exit codes of
// a job due by its schedule, also where its flag cannot be held.
TEST_F(RunOptionsTest, CaughtUpJobMeetsTheSameLockAndJudgementAsADueOne) {
  Day yesterday = DaysFromToday(-1);
  WriteJob("late", "weekly " + yesterday.weekday);
  const std::string flag = box_.HostPath("flags/late.flg");
  struct Case {
    const char* name;
    short lock;      // held on the flag by this test meanwhile; F_UNLCK for none
    bool directory;  // a directory in the flag's place
    std::string shown;
    int exit_code;
  };
  const Case kCases[] = {
      {"held by another run", F_WRLCK, false, "  late.zip is being sent by another run\r\n\r\n", 0},
      {"a reader's lock", F_RDLCK, false,
       "Warning: " + flag +
           " is locked by a process that is not a run; the job is left for a later run\r\n\r\n",
       255},
      // No date can be read from what is not a flag file, so no day was missed since a send:
      // the job is not caught up, and on its own day it stops with "Unable to create file".
      {"a directory", F_UNLCK, true, "  nothing to send today\r\n\r\n", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(flag);
    if (c.directory) {
      box_.MakeDir("flags/late.flg");
    } else {
      box_.Write("flags/late.flg", "");
    }
    box_.SetAgeDays("flags/late.flg", 3);
    int fd = -1;
    if (c.lock != F_UNLCK) {
      fd = open(flag.c_str(), c.lock == F_WRLCK ? O_RDWR : O_RDONLY);
      struct flock lock {};
      lock.l_type = c.lock;
      lock.l_whence = SEEK_SET;
      ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
    }
    RunResult r = box_.Run({"--catch-up", "late.cfg"});
    if (fd >= 0) close(fd);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    EXPECT_FALSE(box_.Exists("proc.log"));
  }
}

// A daily job has nothing to make up: it is sent once today as it would be anyway.
TEST_F(RunOptionsTest, CatchUpOfADailyJobIsTheDailySend) {
  WriteJob("daily", "daily");
  box_.Write("flags/daily.flg", "");
  box_.SetAgeDays("flags/daily.flg", 5);
  EXPECT_EQ(Count(box_.Run({"--catch-up", "daily.cfg"}).out, "done!\r\n"), 1);
  EXPECT_NE(box_.Run({"--catch-up", "daily.cfg"}).out.find("had been already sent today"),
            std::string::npos);
  EXPECT_EQ(box_.ProcessorLog(), Sent("daily"));
}

// Holds a write lock on a file, as a run that sends its job does, for the object's life.
class RunLock {
 public:
  explicit RunLock(const std::string& path) : fd_(open(path.c_str(), O_RDWR)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  ~RunLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// -q: each row runs `quiet.cfg` (sent already by a first run) before the config that matters,
// which prints nothing, or all its lines after the banner and nothing of the quiet one.
TEST_F(RunOptionsTest, QuietPrintsOnlyTheConfigsThatSendWarnOrStop) {
  WriteJob("quiet", "daily");
  ASSERT_EQ(box_.Run({"quiet.cfg"}).exit_code, 0);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> lines;  // of the config after quiet.cfg
    bool held;                                               // its flag locked by "another run"
    std::string shown;                                       // all the run prints
    int exit_code;
  };
  const std::string notdue = "weekly " + DaysFromToday(1).weekday;
  const Case kCases[] = {
      {"nothing to do", {{"when", notdue}}, false, "", 0},
      {"held by another run", {}, true, "", 0},
      {"a misspelt keyword",
       {{"when", ""}, {"wen", "daily"}},
       false,
       "{BANNER}\r\n  parsing config job.cfg\r\nWarning: {DU}JOB.CFG(6): unknown keyword - "
       "WEN\r\n  nothing to send today\r\n\r\n[memory leak = 0]\r\n",
       0},
      {"a stop",
       {{"runstring", "sh -c 'exit 3' @FileName@"}},
       false,
       "{BANNER}\r\n  parsing config job.cfg\r\n  sending file {D}files/job.zip\r\n\r"
       "Fatal: fileecho processor returned non-zero exitcode\r\n\r\n",
       255},
      {"a send",
       {},
       false,
       "{BANNER}\r\n  parsing config job.cfg\r\n  sending file {D}files/job.zip\r\n\r  creating "
       "flag {D}flags/job.flg\r\ndone!\r\n\r\n[memory leak = 0]\r\n",
       0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(box_.HostPath("flags/job.flg"));
    WriteJob("job", "daily", c.lines);
    std::unique_ptr<RunLock> lock;
    if (c.held) {
      box_.Write("flags/job.flg", "");
      box_.SetAgeDays("flags/job.flg", 1);
      lock = std::make_unique<RunLock>(box_.HostPath("flags/job.flg"));
      ASSERT_TRUE(lock->held());
    }
    for (const char* quiet : {"-q", "--quiet"}) {
      RunResult r = box_.Run({quiet, "quiet.cfg", "job.cfg", "quiet.cfg"});
      EXPECT_EQ(r.out, box_.Expand(c.shown)) << quiet;
      EXPECT_EQ(r.exit_code, c.exit_code) << quiet;
      std::filesystem::remove(box_.HostPath("flags/job.flg"));
      if (c.held) {
        // Held for the next spelling as well: the lock is on the file, made again.
        box_.Write("flags/job.flg", "");
        box_.SetAgeDays("flags/job.flg", 1);
        lock = std::make_unique<RunLock>(box_.HostPath("flags/job.flg"));
      }
    }
  }
  EXPECT_EQ(box_.ProcessorLog(), Sent("quiet") + Sent("job") + Sent("job"));
}

// --strict: a config whose reading warned, or that has no when line, stops as a fault does,
// after its warnings; with -k the run goes on and ends with 255.
TEST_F(RunOptionsTest, StrictStopsAtWarningsAndAtAConfigWithoutWhen) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> lines;
    std::string shown;
  };
  const Case kCases[] = {
      {"a misspelt keyword",
       {{"when", ""}, {"wen", "daily"}},
       "Warning: {DU}JOB.CFG(6): unknown keyword - WEN\r\nFatal: {DU}JOB.CFG has warnings and "
       "--strict is set\r\n\r\n"},
      {"an include that cannot be opened",
       {{"include", "nosuch.cfg"}},
       "Warning: {DU}JOB.CFG(7): Unable to open file nosuch.cfg\r\nFatal: {DU}JOB.CFG has "
       "warnings and --strict is set\r\n\r\n"},
      {"no when line",
       {{"when", ""}},
       "  parsing config job.cfg\r\nFatal: {DU}JOB.CFG has no when line and --strict is "
       "set\r\n\r\n"},
  };
  WriteJob("last", "daily");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteJob("job", "daily", c.lines);
    RunResult r = box_.Run({"--strict", "job.cfg", "last.cfg"});
    EXPECT_EQ(r.exit_code, 255) << r.out;
    EXPECT_NE(r.out.find(box_.Expand(c.shown)), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("last.cfg"), std::string::npos) << r.out;
    // Without --strict the same config only warns.
    EXPECT_EQ(box_.Run({"job.cfg"}).exit_code, 0);
    r = box_.Run({"--strict", "-k", "job.cfg", "last.cfg"});
    EXPECT_EQ(r.exit_code, 255) << r.out;
    EXPECT_NE(r.out.find(box_.Expand(c.shown) + "  parsing config last.cfg"), std::string::npos)
        << r.out;
    std::filesystem::remove(box_.HostPath("flags/last.flg"));
  }
  // The job with the missing include is due, and sent by the run without --strict.
  EXPECT_EQ(box_.ProcessorLog(), Sent("last") + Sent("job") + Sent("last") + Sent("last"));
  // A config without warnings is sent as ever.
  EXPECT_EQ(box_.Run({"--strict", "last.cfg"}).exit_code, 0);
  EXPECT_TRUE(box_.DatedToday("flags/last.flg"));
}

// --force sends a job sent today once more, through the lock: a job held by another run is
// still skipped, and a flag dated after the job's moment (another run after midnight) counts.
TEST_F(RunOptionsTest, ForceSendsAgainTodayButNotPastAHolderOrALaterSend) {
  WriteJob("job", "daily");
  ASSERT_EQ(box_.Run({"job.cfg"}).exit_code, 0);
  RunResult r = box_.Run({"--force", "job.cfg"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Count(r.out, "done!\r\n"), 1) << r.out;
  EXPECT_NE(box_.Run({"job.cfg"}).out.find("  job.zip had been already sent today\r\n\r\n"),
            std::string::npos);
  EXPECT_EQ(box_.ProcessorLog(), Sent("job") + Sent("job"));

  {
    RunLock lock(box_.HostPath("flags/job.flg"));
    ASSERT_TRUE(lock.held());
    r = box_.Run({"--force", "job.cfg"});
  }
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("  job.zip is being sent by another run\r\n\r\n"), std::string::npos)
      << r.out;

  box_.SetAgeDays("flags/job.flg", -1);  // dated tomorrow at noon
  r = box_.Run({"--force", "job.cfg"});
  EXPECT_NE(r.out.find("  job.zip had been already sent today\r\n\r\n"), std::string::npos)
      << r.out;
  EXPECT_FALSE(box_.DatedToday("flags/job.flg"));  // left as it was
  EXPECT_EQ(box_.ProcessorLog(), Sent("job") + Sent("job"));
}

// --mark-sent dates a due job's flag without its processor; the next run finds it sent.
TEST_F(RunOptionsTest, MarkSentDatesTheFlagWithoutTheProcessor) {
  WriteJob("job", "daily");
  WriteJob("other", "weekly " + DaysFromToday(1).weekday);
  RunResult r = box_.Run({"--mark-sent", "job.cfg", "other.cfg"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("  parsing config job.cfg\r\n  job.zip marked as sent\r\n\r\n  parsing "
                       "config other.cfg\r\n  nothing to send today\r\n\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(box_.DatedToday("flags/job.flg"));
  EXPECT_FALSE(box_.Exists("flags/other.flg"));
  r = box_.Run({"job.cfg"});
  EXPECT_NE(r.out.find("  job.zip had been already sent today\r\n\r\n"), std::string::npos)
      << r.out;
  EXPECT_NE(box_.Run({"--mark-sent", "job.cfg"}).out.find("had been already sent today"),
            std::string::npos);
  EXPECT_FALSE(box_.Exists("proc.log"));
}

// A processor that hangs is stopped at its timeout, for real: the job fails, its flag is not
// dated, and the next run sends it. (A minute is the least timeout, so this test takes one.)
TEST_F(RunOptionsTest, HungProcessorIsStoppedAtItsTimeoutAndTheNextRunSendsIt) {
  box_.Write("hang.sh", "echo started >> '" + box_.HostPath("starts") + "'\n[ -e '" +
                            box_.HostPath("mended") + "' ] || exec sleep 100\n");
  WriteJob("hang", "daily", {{"runstring", "sh " + box_.HostPath("hang.sh")}});
  RunResult r = box_.Run({"--timeout=1", "hang.cfg"});
  EXPECT_EQ(r.exit_code, 255) << r.out;
  EXPECT_NE(r.out.find("Fatal: fileecho processor ran longer than 1 minutes and was stopped\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(box_.Exists("flags/hang.flg"));
  box_.Write("mended", "");
  r = box_.Run({"--timeout=1", "hang.cfg"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("done!"), std::string::npos) << r.out;
  EXPECT_TRUE(box_.DatedToday("flags/hang.flg"));
  EXPECT_EQ(box_.Read("starts"), "started\nstarted\n");
}

// An option the run does not know, or one it refuses beside another, is named before the usage.
TEST_F(RunOptionsTest, UnknownAndClashingOptionsAreNamedBeforeTheUsage) {
  WriteJob("job", "daily");
  const std::pair<std::vector<std::string>, std::string> kCases[] = {
      {{"--bogus", "job.cfg"}, "Unknown option - --bogus"},
      {{"-n", "job.cfg"}, "Unknown option - -n"},
      {{"--strict=yes", "job.cfg"}, "Unknown option - --strict=yes"},
      {{"--force", "--mark-sent", "job.cfg"}, "Wrong value of option - --mark-sent"},
      {{"--mark-sent", "--force", "job.cfg"}, "Wrong value of option - --mark-sent"},
  };
  for (const auto& [args, named] : kCases) {
    SCOPED_TRACE(named);
    RunResult r = box_.Run(args);
    EXPECT_EQ(r.exit_code, 254);
    EXPECT_EQ(r.out, box_.Expand("{BANNER}\r\n" + named + "\r\n{USAGE}\r\n\r\n"));
  }
  // "-?" asks for the usage alone, as a "?" anywhere does.
  EXPECT_EQ(box_.Run({"-?"}).out, box_.Expand("{BANNER}\r\n{USAGE}\r\n\r\n"));
  EXPECT_FALSE(box_.Exists("flags/job.flg"));
}

TEST_F(RunOptionsTest, HelpNamesEveryOptionAndTheManualPages) {
  RunResult r = box_.Run({"--help"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.rfind(box_.Expand("{BANNER}\r\n{USAGE}\r\n"), 0), 0u) << r.out;
  for (const char* text :
       {"-k, --keep-going", "--catch-up", "-q, --quiet", "--strict", "--force", "--mark-sent",
        "-h, --help", "-V, --version", "hatchlet(1)", "hatchlet-check(1)"}) {
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(box_.Run({"-h", "a.cfg"}).exit_code, 0);
}

}  // namespace
}  // namespace e2e
