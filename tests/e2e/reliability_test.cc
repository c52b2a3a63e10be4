// The promise under stress: overlapping runs send a job once, a dying run frees its job, and no
// output trouble or hostile config makes the program crash, hang or lose a flag file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "host_runs.h"

namespace e2e {
namespace {

using ReliabilityTest = HostRunTest;

// Every entry below the sandbox, with the directories that hold them.
std::set<std::string> Entries(const Sandbox& box) {
  std::set<std::string> entries;
  std::error_code ec;
  std::string root = box.HostPath("");
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::end(it); it.increment(ec)) {
    entries.insert(it->path().string().substr(root.size()));
  }
  return entries;
}

TEST_F(ReliabilityTest, RunsStartedAtOnceSendTheJobOnce) {
  constexpr int kRuns = 16;
  WriteJob("a.cfg", "a.flg", "sleep 1\n");
  // A file of the name the job locks used to take: nobody's business but its owner's.
  box_.Write("a.flg.lock", "kept");
  std::set<std::string> before = Entries(box_);
  std::vector<Running> runs;
  for (int i = 0; i < kRuns; ++i) runs.push_back(box_.Start({.args = {"a.cfg"}}));
  int sent = 0, already = 0, elsewhere = 0;
  for (Running& run : runs) {
    RunResult r = Sandbox::Wait(run);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    sent += Count(r.out, "done!");
    already += Count(r.out, "  a.zip had been already sent today\r\n");
    elsewhere += Count(r.out, "  a.zip is being sent by another run\r\n\r\n");
  }
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(already + elsewhere, kRuns - 1);
  EXPECT_EQ(ProcessorRuns(), 1);
  EXPECT_TRUE(box_.DatedToday("a.flg"));
  EXPECT_EQ(box_.Read("a.flg.lock"), "kept");
  // Nothing is left behind but the flag file and what the processor wrote.
  std::set<std::string> after = Entries(box_);
  after.erase("a.flg");
  after.erase("proc.log");
  EXPECT_EQ(after, before);
}

TEST_F(ReliabilityTest, JobHeldByAnotherRunIsSkippedWithoutWaiting) {
  // The first call fails after a while; any later call succeeds.
  std::string started = box_.HostPath("started");
  WriteJob("a.cfg", "a.flg",
           "[ -e " + started + " ] && exit 0\ntouch " + started + "\nsleep 5\nexit 1\n");
  box_.Write("b.cfg", Lines({"fileecho E", "filename b.zip", "description d", "runstring true",
                             "flagname " + box_.HostPath("b.flg"), "when daily"}));
  Running first = box_.Start({.args = {"a.cfg"}});
  AwaitFile("started");
  RunResult skipped = box_.Run({"a.cfg", "b.cfg"});
  EXPECT_TRUE(Sandbox::StillRunning(first)) << "the run waited for the one holding the job";
  EXPECT_EQ(skipped.exit_code, 0) << skipped.out;
  EXPECT_EQ(Count(skipped.out,
                  "  parsing config a.cfg\r\n  a.zip is being sent by another run"
                  "\r\n\r\n  parsing config b.cfg\r\n"),
            1)
      << skipped.out;
  EXPECT_TRUE(box_.DatedToday("b.flg"));  // the later config was handled meanwhile
  RunResult failed = Sandbox::Wait(first);
  EXPECT_EQ(failed.exit_code, 255);
  // Once the holder is gone, with its processor failed, the job is free again.
  RunResult sent = box_.Run({"a.cfg"});
  EXPECT_EQ(Count(sent.out, "done!"), 1) << sent.out;
  EXPECT_EQ(ProcessorRuns(), 2);
  EXPECT_TRUE(box_.DatedToday("a.flg"));
}

TEST_F(ReliabilityTest, JobDoneTodayTakesNoLock) {
  // The holder of the job's lock never gets to see the second run: that run only tests the date.
  WriteJob("a.cfg", "a.flg", "sleep 5\n");
  Running first = box_.Start({.args = {"a.cfg"}});
  AwaitFile("proc.log");
  box_.Write("b.cfg", box_.Read("a.cfg"));
  // Another config naming the same flag file, dated today by hand meanwhile.
  box_.Write("a.flg", "");
  RunResult r = box_.Run({"b.cfg"});
  EXPECT_EQ(Count(r.out, "  a.zip had been already sent today\r\n"), 1) << r.out;
  EXPECT_TRUE(Sandbox::StillRunning(first)) << "the run waited for the one holding the job";
  kill(-first.pid, SIGTERM);
  Sandbox::Wait(first);
}

TEST_F(ReliabilityTest, TwoConfigsNamingOneFlagFileDoNotDeadlock) {
  WriteJob("a.cfg", "same.flg", "exit 0\n");
  box_.Write("b.cfg", box_.Read("a.cfg"));
  RunResult r = box_.Run({"a.cfg", "b.cfg", "a.cfg"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Count(r.out, "done!"), 1);
  EXPECT_EQ(Count(r.out, "had been already sent today"), 2);
  EXPECT_EQ(ProcessorRuns(), 1);
}

TEST_F(ReliabilityTest, OutputTroubleNeverChangesWhatIsDone) {
  struct Row {
    const char* name;
    RunOptions options;
    std::string processor;
  };
  const Row rows[] = {
      {"own output closed", {.close_stdout = true}, "exit 0\n"},
      {"reader goes away after one byte", {.read_bytes_then_close = 1}, "sleep 1\n"},
      {"own output on a full device", {.stdout_file = "/dev/full"}, "exit 0\n"},
      {"processor closes its output", {}, "exec >&-\nexit 0\n"},
      {"processor floods its output", {}, "yes processor-output | head -c 20000000\nexit 0\n"},
  };
  for (const Row& row : rows) {
    Sandbox box;
    box.Write("proc.sh", row.processor);
    box.Write("a.cfg", Lines({"fileecho NEWFILES", "filename x.zip", "description Daily",
                              "runstring sh " + box.HostPath("proc.sh"),
                              "flagname " + box.HostPath("a.flg"), "when daily"}));
    RunOptions options = row.options;
    options.args = {"a.cfg"};
    RunResult r = box.Run(options);
    EXPECT_EQ(r.exit_code, 0) << row.name;
    EXPECT_EQ(r.signal, 0) << row.name;
    EXPECT_TRUE(box.DatedToday("a.flg")) << row.name;
    // What the processor writes to its standard output never reaches the run's.
    EXPECT_EQ(Count(r.out, "processor-output"), 0) << row.name;
  }
}

// A standard handle closed at start would be handed to the next file the run opens: the config,
// then the flag file, which the processor would get in its place and write into.
TEST_F(ReliabilityTest, ClosedStandardHandlesNeverBecomeTheRunsFiles) {
  struct Row {
    const char* name;
    RunOptions options;
  };
  const Row rows[] = {
      {"standard input closed", {.close_stdin = true}},
      {"standard error closed", {.close_stderr = true}},
      {"all three closed", {.close_stdout = true, .close_stdin = true, .close_stderr = true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A wrapper such as valgrind cannot start without its standard error.
    if (row.options.close_stderr && CurrentProfile().wrapped) continue;
    Sandbox box;
    box.Write("proc.sh", "echo to-stderr >&2\necho to-stdin >&0\nexit 0\n");
    const std::string config = Lines({"fileecho NEWFILES", "filename x.zip", "description Daily",
                                      "runstring sh " + box.HostPath("proc.sh"),
                                      "flagname " + box.HostPath("a.flg"), "when daily"});
    box.Write("a.cfg", config);
    RunOptions options = row.options;
    options.args = {"a.cfg"};
    RunResult r = box.Run(options);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(box.DatedToday("a.flg"));
    EXPECT_EQ(box.Read("a.flg"), "");
    EXPECT_EQ(box.Read("a.cfg"), config);
  }
}

TEST_F(ReliabilityTest, SlowReaderOfAFullPipeGetsEveryLine) {
  // 20,000 warnings overflow the pipe long before anyone reads it.
  std::string noise;
  for (int i = 0; i < 20000; ++i) noise += "colour red\r\n";
  WriteJob("job.cfg", "a.flg", "exit 0\n");
  box_.Write("a.cfg", noise + box_.Read("job.cfg"));
  RunResult r = box_.Run({.args = {"a.cfg"}, .read_delay_ms = 1000});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Count(r.out, "unknown keyword - COLOUR\r\n"), 20000);
  EXPECT_EQ(Count(r.out, "done!\r\n\r\n[memory leak = 0]\r\n"), 1);
  EXPECT_TRUE(box_.DatedToday("a.flg"));
}

TEST_F(ReliabilityTest, ProcessorGetsSigpipeAtItsDefault) {
  // The program ignores SIGPIPE; a processor that inherited that would never die of a closed pipe.
  WriteJob("a.cfg", "a.flg",
           "ignored=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status)\n"
           "[ $(( 0x$ignored & 0x1000 )) -eq 0 ] || exit 9\n");
  RunResult r = box_.Run({"a.cfg"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(box_.DatedToday("a.flg"));
}

TEST_F(ReliabilityTest, FailingProcessorUnderOutputTroubleLeavesNoFlag) {
  WriteJob("a.cfg", "a.flg", "exit 7\n");
  RunResult r = box_.Run({.args = {"a.cfg"}, .close_stdout = true});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_FALSE(box_.Exists("a.flg"));
}

TEST_F(ReliabilityTest, FlagFileThatCannotBeMadeSendsNothing) {
  struct Row {
    const char* name;
    const char* flag;
    bool unprivileged;
  };
  const Row rows[] = {
      {"read-only flag directory", "flags/a.flg", true},
      {"read-only flag file", "flags/ro.flg", true},
      {"missing flag directory", "nodir/a.flg", false},
      {"bare flag name in a read-only program directory", "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Sandbox box;
    box.MakeDir("flags");
    box.Write("flags/ro.flg", "");
    box.SetAgeDays("flags/ro.flg", 1);
    chmod(box.HostPath("flags/ro.flg").c_str(), 0444);
    chmod(box.HostPath("flags").c_str(), 0555);
    chmod(box.HostPath("bin").c_str(), 0555);
    box.Write("proc.log", "");  // the processor would run as nobody too
    chmod(box.HostPath("proc.log").c_str(), 0666);
    std::string flag = *row.flag != '\0' ? box.HostPath(row.flag) : "a.flg";
    box.Write("a.cfg", Lines({"fileecho NEWFILES", "filename a.zip", "description Daily",
                              "runstring echo sent >> " + box.HostPath("proc.log"),
                              "flagname " + flag, "when daily"}));
    RunResult r = box.Run({.args = {"a.cfg"}, .unprivileged = row.unprivileged});
    std::string shown = *row.flag != '\0' ? flag : box.ProgramDir() + "a.flg";
    EXPECT_EQ(r.exit_code, 255) << r.out;
    EXPECT_EQ(r.out, box.Expand(Lines({"{BANNER}", "  parsing config a.cfg",
                                       "Fatal: Unable to create file " + shown, ""})));
    EXPECT_EQ(box.Read("proc.log"), "");
  }
}

// Whatever the config holds, the run ends in an orderly way: no signal, no run-time failure.
void ExpectOrderlyEnd(const RunResult& r, const std::string& what) {
  EXPECT_EQ(r.signal, 0) << what;
  EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 255) << what << ": exit " << r.exit_code;
  EXPECT_EQ(r.out.rfind("Hatchlet [", 0), 0u) << what;
  EXPECT_EQ(Count(r.out, "Error number"), 0) << what;
}

TEST_F(ReliabilityTest, HostileConfigsEndInAnOrderlyWay) {
  std::mt19937 random(20261222);
  std::string garbage;
  for (int i = 0; i < 1 << 20; ++i) garbage.push_back(static_cast<char>(random()));
  std::string many_lines;
  for (int i = 0; i < 100000; ++i) many_lines += "; comment line\r\n";
  const std::string job =
      Lines({"fileecho NEWFILES", "filename x.zip", "description Daily", "runstring true",
             "flagname " + box_.HostPath("a.flg"), "when daily"});
  box_.MakeDir("adir");
  const std::pair<std::string, std::string> configs[] = {
      {"binary garbage", garbage},
      {"NUL bytes", std::string("fileecho NEW\0FILES\r\nwhen\0daily\r\n\0\0\0\r\n", 34) + job},
      {"NUL byte in the runstring", job + std::string("runstring tr\0ue\r\n", 17)},
      {"a 1 MiB line", "description " + std::string(1 << 20, 'x') + "\r\n" + job},
      {"100,000 lines", many_lines + job},
      {"INCLUDE of a directory", "include adir\r\n" + job},
      {"INCLUDE of itself", "include hostile.cfg\r\n" + job},
  };
  for (const auto& [what, bytes] : configs) {
    box_.Write("hostile.cfg", bytes);
    std::remove(box_.HostPath("a.flg").c_str());
    ExpectOrderlyEnd(box_.Run({"hostile.cfg"}), what);
  }
}

// The reader holds only the file it reads open, so an open-file limit far below the depth never
// shows: a chain to the deepest level is read whole, a longer one stops at that level.
TEST_F(ReliabilityTest, IncludeChainUnderATightOpenFileLimit) {
  if (!CurrentProfile().native) GTEST_SKIP() << "the limit must apply to the program alone";
  WriteJob("job.cfg", "a.flg", "exit 0\n");
  box_.Write("a.cfg", "include chain/0.cfg\r\n" + box_.Read("job.cfg"));
  // a.cfg is level 0, chain/N.cfg level N + 1; the last one's include names a missing file.
  for (int depth : {63, 200}) {
    SCOPED_TRACE(depth);
    for (int i = 0; i < depth; ++i) {
      box_.Write("chain/" + std::to_string(i) + ".cfg",
                 "include chain/" + std::to_string(i + 1) + ".cfg\r\n");
    }
    // 16: room for the shell, which moves a script it reads to descriptor 10.
    RunResult r = box_.Run({.args = {"a.cfg"}, .limits = {.open_files = 16}});
    ExpectOrderlyEnd(r, "chain");
    if (depth == 63) {
      EXPECT_EQ(r.exit_code, 0) << r.out;
      EXPECT_EQ(Count(r.out, ": Unable to open file chain/"), 1) << r.out;
      EXPECT_NE(r.out.find("CHAIN/62.CFG(1): Unable to open file chain/63.cfg"), std::string::npos)
          << r.out;
      EXPECT_EQ(Count(r.out, "done!"), 1);
    } else {
      EXPECT_EQ(r.exit_code, 255) << r.out;
      EXPECT_EQ(Count(r.out, "Unable to open file"), 0) << r.out;
      EXPECT_NE(r.out.find("CHAIN/63.CFG(1): includes are nested too deeply\r\n"),
                std::string::npos)
          << r.out;
      EXPECT_EQ(Count(r.out, "done!"), 0);
    }
  }
}

TEST_F(ReliabilityTest, ArgumentCountsAtTheLimits) {
  box_.Write("n.cfg", Lines({"fileecho E", "filename f", "description d", "runstring true",
                             "flagname f.flg", "when monthly 0"}));
  for (int count : {255, 256}) {
    std::vector<std::string> args(static_cast<size_t>(count), "n.cfg");
    RunResult r = box_.Run(args);
    if (count == 255) {
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(Count(r.out, "  nothing to send today\r\n"), 255);
    } else {
      EXPECT_EQ(r.exit_code, 255);
      EXPECT_EQ(r.out,
                box_.Expand(Lines({"{BANNER}", "Fatal: too many configs (at most 255)", ""})));
    }
  }
}

}  // namespace
}  // namespace e2e
