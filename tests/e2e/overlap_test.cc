// Runs that overlap, in every build that takes job locks: started at once on one due job, they
// send it once between them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"
#include "host_runs.h"

namespace e2e {
namespace {

TEST(OverlapTest, RunsStartedAtOnceSendTheJobOnce) {
  const Profile& p = CurrentProfile();
  if (p.name == "dpmi") GTEST_SKIP() << "DOS runs one program at a time: no job locks";
  if (p.name == "w32") GTEST_SKIP() << "wine crashes now and then when many of its programs start";
  constexpr int kRuns = 8;
  Sandbox box;
  // The processor takes a while, so that the runs meet at the job.
  box.SetProcessorCall(box.WriteProcessor(0, "sleep 1\n"));
  box.Write("a.cfg",
            box.Expand(Lines({"fileecho NEWFILES", "filename {D}files{S}a.zip", "description Daily",
                              "runstring {PROC} @FileName@", "flagname {D}a.flg", "when daily"})));
  std::vector<Running> runs;
  for (int i = 0; i < kRuns; ++i) runs.push_back(box.Start({.args = {"a.cfg"}}));
  int sent = 0, skipped = 0;
  for (Running& run : runs) {
    RunResult r = Sandbox::Wait(run);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    sent += Count(r.out, "done!\r\n");
    skipped += Count(r.out, "  a.zip had been already sent today\r\n") +
               Count(r.out, "  a.zip is being sent by another run\r\n");
  }
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(skipped, kRuns - 1);
  EXPECT_EQ(Count(box.ProcessorLog(), "\n"), 1);
  EXPECT_TRUE(box.DatedToday("a.flg"));
}

// The lock is the flag file's own: a run that meets the job held by another skips it at once,
// and the one holding it sends it.
TEST(OverlapTest, JobHeldByAnotherRunIsSkipped) {
  const Profile& p = CurrentProfile();
  if (p.name == "dpmi") GTEST_SKIP() << "DOS runs one program at a time: no job locks";
  Sandbox box;
  bool cmd = p.name == "w32";
  box.SetProcessorCall(box.WriteProcessor(
      0, cmd ? "@echo.>started\r\n:wait\r\n@if not exist go goto wait\r\n"
             : "touch started\nn=0; while [ ! -e go ] && [ $n -lt 400 ]; do sleep 0.05; "
               "n=$((n + 1)); done\n"));
  box.Write("a.cfg",
            box.Expand(Lines({"fileecho NEWFILES", "filename {D}files{S}a.zip", "description Daily",
                              "runstring {PROC} @FileName@", "flagname {D}a.flg", "when daily"})));
  Running first = box.Start({.args = {"a.cfg"}});
  for (int i = 0; i < 2000 && !box.Exists("started"); ++i) usleep(10000);
  ASSERT_TRUE(box.Exists("started"));
  RunResult skipped = box.Run({"a.cfg"});
  box.Write("go", "");
  RunResult sent = Sandbox::Wait(first);
  EXPECT_EQ(skipped.exit_code, 0) << skipped.out;
  EXPECT_EQ(Count(skipped.out, "  a.zip is being sent by another run\r\n\r\n"), 1) << skipped.out;
  EXPECT_EQ(sent.exit_code, 0) << sent.out;
  EXPECT_EQ(Count(sent.out, "done!\r\n"), 1) << sent.out;
  EXPECT_EQ(Count(box.ProcessorLog(), "\n"), 1);
  EXPECT_TRUE(box.DatedToday("a.flg"));
}

}  // namespace
}  // namespace e2e
