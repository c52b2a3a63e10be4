// A clock outside the days that flag files can serve (a board without a clock battery boots in
// 1970): the run stops before it reads a config, and a job whose moment passes 2107-12-30 stops
// it the same way. The run is put on those dates by libfaketime.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "fake_time.h"
#include "harness.h"
#include "host_runs.h"

namespace e2e {
namespace {

constexpr char kClockStop[] = "Fatal: the system clock is outside 1980-2107\r\n\r\n";

class ClockRangeTest : public HostRunTest {
 protected:
  void SetUp() override {
    HostRunTest::SetUp();
    if (IsSkipped()) return;
    // valgrind would take the preloaded clock for its own.
    if (CurrentProfile().wrapped) GTEST_SKIP() << "a wrapped run cannot be put on a date";
    FindFakeTime(library_);
    if (library_.empty()) return;
    run_ = box_.PlaceProgram(HATCHLET_DYNAMIC_EXE);
  }

  // hatchlet-dynamic with the clock started at `start` (UTC), file dates left alone.
  RunResult RunAt(const std::string& start, const std::vector<std::string>& args) {
    RunOptions options;
    options.program = run_;
    options.args = args;
    options.env = FakeTimeEnv(library_, start);
    options.env.insert(options.env.begin(), "TZ=UTC");
    return box_.Run(options);
  }

  std::string library_;
  std::string run_;
};

TEST_F(ClockRangeTest, ClockIn1970Or2108StopsBeforeTheFirstConfig) {
  WriteJob("a.cfg", "a.flg", "");
  WriteJob("b.cfg", "b.flg", "");
  for (const char* start : {"1970-01-01 00:00:10", "1979-12-31 23:00:00", "1980-01-01 12:00:00",
                            "2107-12-31 12:00:00", "2108-01-01 12:00:00"}) {
    SCOPED_TRACE(start);
    // Keep-going does not pass it: the clock is no config's fault.
    RunResult r = RunAt(start, {"-k", "a.cfg", "b.cfg"});
    EXPECT_EQ(r.exit_code, 255) << r.out;
    EXPECT_EQ(r.out, box_.Expand("{BANNER}\r\n") + kClockStop);
    EXPECT_FALSE(box_.Exists("a.flg"));
    EXPECT_FALSE(box_.Exists("proc.log"));
  }
  // The first and the last day that are served send as ever.
  for (const char* start : {"1980-01-02 12:00:00", "2107-12-30 12:00:00"}) {
    SCOPED_TRACE(start);
    box_.Write("proc.log", "");
    unlink(box_.HostPath("a.flg").c_str());
    RunResult r = RunAt(start, {"a.cfg"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(Count(r.out, "done!"), 1) << r.out;
    EXPECT_EQ(ProcessorRuns(), 1);
  }
}

// The clock is read per job: a processor that runs past 2107-12-30 leaves the next job to a stop.
TEST_F(ClockRangeTest, JobWhoseMomentPasses2107_12_30StopsTheRun) {
  // Both jobs share proc.sh, which sleeps on the real clock.
  WriteJob("b.cfg", "b.flg", "");
  WriteJob("a.cfg", "a.flg", "unset LD_PRELOAD FAKETIME\nsleep 3\n");
  RunResult r = RunAt("2107-12-30 23:59:58", {"-k", "a.cfg", "b.cfg"});
  EXPECT_EQ(r.exit_code, 255) << r.out;
  EXPECT_EQ(Count(r.out, "done!"), 1) << r.out;
  EXPECT_NE(r.out.find("done!\r\n\r\n" + std::string(kClockStop)), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("parsing config b.cfg"), std::string::npos) << r.out;
  EXPECT_EQ(ProcessorRuns(), 1);
  EXPECT_TRUE(box_.Exists("a.flg"));
  EXPECT_FALSE(box_.Exists("b.flg"));
}

}  // namespace
}  // namespace e2e
