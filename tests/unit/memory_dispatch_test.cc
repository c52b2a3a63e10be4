// The once-a-day test of a due job over the in-memory backend, whose stand-in lock lets another
// run act while this run takes the lock: the second sent-today test, on the held flag file, is
// what keeps two overlapping runs from sending a job twice.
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
    Job = JobRecord{};
    Job.fileecho = "NEWFILES";
    Job.filename = "M:\\files\\a.zip";
    Job.description = "Daily";
    Job.runstring = "post @FileName@";
    Job.flagname = "M:\\a.flg";
    Job.DueToday = true;
    JobMoment = ReadMoment();
  }
  void TearDown() override { ReleaseHeldFlag(); }

  static void DateTheFlagToday() { mem::Put("M:\\a.flg", ""); }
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
    CheckSentToday();
    EXPECT_TRUE(Job.SkipJob);
    EXPECT_EQ(mem::ConsoleText(), "  a.zip had been already sent today\r\n\r\n");
    EXPECT_FALSE(mem::FlagHeld());
    EXPECT_EQ(mem::DateOf("M:\\a.flg"), PackFileTime(kToday));  // the other run's flag stays
  }
}

TEST_F(MemoryDispatchTest, HeldJobIsSentAndItsFlagDatedWithTheJobsMoment) {
  CheckSentToday();
  ASSERT_FALSE(Job.SkipJob);
  EXPECT_TRUE(mem::FlagHeld());
  ExpandMacros();
  RunProcessor();
  EXPECT_EQ(mem::RunCommands(), "post M:\\files\\a.zip\n");
  mem::SetClock(DateParts{2024, 3, 6, 0, 0, 4});  // the processor ran past midnight
  FinishJob();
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
    bool skipped;
    std::string shown;
  };
  const Case kCases[] = {
      {"held by another run", FlagHold::kHeldByRun, true,
       "  a.zip is being sent by another run\r\n\r\n"},
      {"a reader's lock stands", FlagHold::kHeldUnlocked, false,
       "Warning: M:\\a.flg is locked by a process that is not a run\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    mem::SetFlagLock(c.hold);
    CheckSentToday();
    EXPECT_EQ(Job.SkipJob, c.skipped);
    EXPECT_EQ(mem::ConsoleText(), c.shown);
  }
}

// A job done today costs one file test and takes no lock.
TEST_F(MemoryDispatchTest, FlagDatedTodayTakesNoLock) {
  DateTheFlagToday();
  CheckSentToday();
  EXPECT_TRUE(Job.SkipJob);
  EXPECT_EQ(mem::FlagHolds(), 0);
  EXPECT_EQ(mem::ConsoleText(), "  a.zip had been already sent today\r\n\r\n");
}

}  // namespace
}  // namespace hatchlet
