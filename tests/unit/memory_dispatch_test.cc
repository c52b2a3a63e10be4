// A due job carried out over the in-memory backend, whose stand-in lock lets another run act
// while this run takes the lock: the second sent-today test, on the held flag file, is what keeps
// two overlapping runs from sending a job twice.
#include <string>

#include <gtest/gtest.h>

#include "driver/driver.h"
#include "memory_backend.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

namespace mem = memory_backend;

constexpr DateParts kToday{2024, 3, 5, 7, 8, 9};
constexpr DateParts kYesterday{2024, 3, 4, 22, 0, 0};

class MemoryDispatchTest : public testing::Test {
 protected:
  void SetUp() override {
    mem::Reset();
    reading_ = JobReading{};
    reading_.values = {"NEWFILES", "M:\\files\\a.zip", "Daily", "post @FileName@", "M:\\a.flg"};
    reading_.due = true;
    moment_ = ReadMoment();
  }
  void TearDown() override { ReleaseHeldFlag(); }

  // The job planned and carried out as a run does; the plan as it ended.
  JobPlan CarryOut() {
    RunFlagLooker looker;
    JobPlan plan = PlanJob(reading_, moment_, {}, looker);
    EXPECT_TRUE(CarryOutPlan(reading_, plan, moment_, {}));
    return plan;
  }

  static void DateTheFlagToday() { mem::Put("M:\\a.flg", ""); }

  JobReading reading_;
  ClockMoment moment_;
};

TEST_F(MemoryDispatchTest, FlagDatedWhileTheLockIsTakenSkipsTheJob) {
  struct Case {
    const char* name;
    bool flag_before;  // dated yesterday
  };
  const Case kCases[] = {{"no flag before", false}, {"a flag from yesterday", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.flag_before) {
      mem::SetClock(kYesterday);
      mem::Put("M:\\a.flg", "");
      mem::SetClock(kToday);
    }
    // Another run sends the job and dates its flag while this run takes the lock.
    mem::SetFlagLock(FlagHold::kHeld, DateTheFlagToday);
    JobPlan plan = CarryOut();
    EXPECT_EQ(plan.outcome, JobOutcome::kSentAlready);
    EXPECT_EQ(mem::ConsoleText(), "  a.zip had been already sent today\r\n\r\n");
    EXPECT_EQ(mem::RunCommands(), "");
    EXPECT_FALSE(mem::FlagHeld());
    EXPECT_EQ(mem::DateOf("M:\\a.flg"), PackFileTime(kToday));  // the other run's flag stays
  }
}

TEST_F(MemoryDispatchTest, HeldJobIsSentAndItsFlagDatedWithTheJobsMoment) {
  // The processor runs past midnight.
  mem::SetWhileRunning([] { mem::SetClock(DateParts{2024, 3, 6, 0, 0, 4}); });
  JobPlan plan = CarryOut();
  EXPECT_EQ(plan.outcome, JobOutcome::kSend);
  EXPECT_EQ(mem::RunCommands(), "post M:\\files\\a.zip\n");
  EXPECT_FALSE(mem::FlagHeld());
  EXPECT_EQ(mem::DateOf("M:\\a.flg"), PackFileTime(kToday));
  EXPECT_EQ(mem::ConsoleText(),
            "  sending file M:\\files\\a.zip\r\n\r"
            "  creating flag M:\\a.flg\r\ndone!\r\n\r\n");
}

TEST_F(MemoryDispatchTest, HowTheLockIsHeldDecidesTheJob) {
  struct Case {
    const char* name;
    FlagHold hold;
    JobOutcome outcome;
    bool handled;  // CarryOutPlan's answer: false for a failed config
    std::string shown;
    bool sent;
  };
  const Case kCases[] = {
      {"held by another run", FlagHold::kHeldByRun, JobOutcome::kHeldElsewhere, true,
       "  a.zip is being sent by another run\r\n\r\n", false},
      {"a reader's lock stands", FlagHold::kByReader, JobOutcome::kLeft, false,
       "Warning: M:\\a.flg is locked by a process that is not a run; the job is left for a later "
       "run\r\n\r\n",
       false},
      {"in use by another program", FlagHold::kInUse, JobOutcome::kLeft, false,
       "Warning: M:\\a.flg is in use by another program; the job is left for a later run\r\n\r\n",
       false},
      {"no locks on this file system", FlagHold::kHeldNoLock, JobOutcome::kSend, true,
       "Warning: M:\\a.flg cannot be locked on this file system; overlapping runs could send it "
       "twice\r\n  sending file M:\\files\\a.zip\r\n\r  creating flag M:\\a.flg\r\ndone!\r\n\r\n",
       true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    mem::SetFlagLock(c.hold);
    RunFlagLooker looker;
    JobPlan plan = PlanJob(reading_, moment_, {}, looker);
    EXPECT_EQ(CarryOutPlan(reading_, plan, moment_, {}), c.handled);
    EXPECT_EQ(plan.outcome, c.outcome);
    EXPECT_EQ(mem::ConsoleText(), c.shown);
    EXPECT_EQ(mem::RunCommands(), c.sent ? "post M:\\files\\a.zip\n" : "");
    EXPECT_FALSE(mem::FlagHeld());
    // Only a sent job's flag stays; the one made for a lock that was not had is gone.
    EXPECT_EQ(mem::Exists("M:\\a.flg"), c.sent);
  }
}

// The flag is dated before the job's end is shown; a date that cannot be set after the send
// fails the config (a later run sends it again), and never reads as done.
TEST_F(MemoryDispatchTest, HowTheFlagIsDatedDecidesTheJobsEnd) {
  struct Case {
    const char* name;
    FlagDating dating;
    bool handled;
    std::string end;  // after "  creating flag M:\a.flg\r\n"
  };
  const Case kCases[] = {
      {"dated", FlagDating::kDated, true, "done!\r\n\r\n"},
      {"the date cannot be set", FlagDating::kFailed, false,
       "Fatal: Unable to date flag file M:\\a.flg: the job was sent, and a later run will send it "
       "again\r\n\r\n"},
      {"a shared flag's day has passed", FlagDating::kDayPassed, true,
       "Warning: M:\\a.flg was not dated: its job's day has passed\r\ndone!\r\n\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    mem::SetFlagDating(c.dating);
    RunOptions keep_going;
    keep_going.keep_going = true;  // a stop, shown without ending the test
    RunFlagLooker looker;
    JobPlan plan = PlanJob(reading_, moment_, keep_going, looker);
    EXPECT_EQ(CarryOutPlan(reading_, plan, moment_, keep_going), c.handled);
    EXPECT_EQ(mem::ConsoleText(),
              "  sending file M:\\files\\a.zip\r\n\r  creating flag M:\\a.flg\r\n" + c.end);
    EXPECT_FALSE(mem::FlagHeld());
    EXPECT_EQ(mem::ConsoleAtDating(), "  sending file M:\\files\\a.zip\r\n\r");
  }
}

// How the processor ended decides the fatal text and the log's words; a processor stopped at its
// timeout fails its job, and the flag made for its lock goes again. The limit reaches the
// platform in seconds.
TEST_F(MemoryDispatchTest, TheProcessorsEndIsLoggedAndATimeoutFailsTheJob) {
  struct Case {
    const char* name;
    int32_t exit_code;
    bool timed_out;
    const char* signal;
    std::string fatal;
    std::string logged;  // after the stamp, without " in S.S s"
  };
  const std::string failed = "fileecho processor returned non-zero exitcode";
  const std::string ran_long = "fileecho processor ran longer than 5 minutes and was stopped";
  const Case kCases[] = {
      {"exit code", 3, false, "", failed, "failed: " + failed + " (exit code 3)"},
      {"signal", 137, false, "SIGKILL", failed, "failed: " + failed + " (signal SIGKILL)"},
      {"timeout", 143, true, "SIGTERM", ran_long,
       "failed: " + ran_long + " (stopped after 5 minutes)"},
      {"sent", 0, false, "", "", "sent M:\\files\\a.zip to NEWFILES"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    reading_.opened_path = "M:\\jobs\\a.cfg";
    ProcessorEnd end;
    end.exit_code = c.exit_code;
    end.timed_out = c.timed_out;
    end.signal = c.signal;
    mem::SetProcessorEnd(end);
    RunOptions options;
    options.keep_going = true;  // a stop, shown without ending the test
    options.timeout_minutes = 5;
    options.log = "M:\\run.log";
    RunFlagLooker looker;
    JobPlan plan = PlanJob(reading_, moment_, options, looker);
    EXPECT_EQ(CarryOutPlan(reading_, plan, moment_, options), c.fatal.empty());
    EXPECT_EQ(mem::LimitSeconds(), 300);
    if (!c.fatal.empty()) {
      EXPECT_NE(mem::ConsoleText().find("Fatal: " + c.fatal + "\r\n"), std::string::npos)
          << mem::ConsoleText();
      EXPECT_FALSE(mem::Exists("M:\\a.flg"));  // made for the lock, and removed again
    }
    EXPECT_FALSE(mem::FlagHeld());
    std::string log = mem::LogText();
    const std::string start = "M:\\run.log: 2024-03-05 07:08:09 M:\\jobs\\a.cfg ";
    ASSERT_EQ(log.rfind(start, 0), 0u) << log;
    EXPECT_EQ(log.substr(start.size()), c.logged + " in 0.0 s\r\n");
  }
}

// A job done today costs one file test and takes no lock.
TEST_F(MemoryDispatchTest, FlagDatedTodayTakesNoLock) {
  DateTheFlagToday();
  CarryOut();
  EXPECT_EQ(mem::FlagHolds(), 0);
  EXPECT_EQ(mem::ConsoleText(), "  a.zip had been already sent today\r\n\r\n");
}

}  // namespace
}  // namespace hatchlet
