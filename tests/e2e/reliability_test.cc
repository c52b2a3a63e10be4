// The promise under stress: overlapping runs send a job once, a dying run frees its job, and no
// output trouble or hostile config makes the program crash, hang or lose a flag file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

class ReliabilityTest : public testing::Test {
 protected:
  void SetUp() override {
    if (CurrentProfile().name != "host") GTEST_SKIP() << "process control is the host's";
  }

  // A due job whose processor is the shell script `body`, which gets the job's file name.
  void WriteJob(const std::string& config, const std::string& flag, const std::string& body) {
    box_.Write("proc.sh", "echo \"$1\" >> '" + box_.HostPath("proc.log") + "'\n" + body);
    box_.Write(config, Lines({"fileecho NEWFILES", "filename " + box_.HostPath("a.zip"),
                              "description Daily",
                              "runstring sh " + box_.HostPath("proc.sh") + " @FileName@",
                              "flagname " + box_.HostPath(flag), "when daily"}));
  }

  void AwaitFile(const std::string& relative) {
    for (int i = 0; i < 1000 && !box_.Exists(relative); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(box_.Exists(relative)) << relative;
  }

  int ProcessorRuns() { return Count(box_.Read("proc.log"), "\n"); }

  Sandbox box_;
};

TEST_F(ReliabilityTest, RunsStartedAtOnceSendTheJobOnce) {
  constexpr int kRuns = 16;
  WriteJob("a.cfg", "a.flg", "sleep 1\n");
  std::vector<Running> runs;
  for (int i = 0; i < kRuns; ++i) runs.push_back(box_.Start({.args = {"a.cfg"}}));
  int sent = 0, already = 0;
  for (Running& run : runs) {
    RunResult r = Sandbox::Wait(run);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    sent += Count(r.out, "done!");
    already += Count(r.out, "  a.zip had been already sent today\r\n");
  }
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(already, kRuns - 1);
  EXPECT_EQ(ProcessorRuns(), 1);
  EXPECT_TRUE(box_.DatedToday("a.flg"));
  EXPECT_FALSE(box_.Exists("a.flg.lock"));
}

TEST_F(ReliabilityTest, RunKilledInsideTheProcessorLeavesTheNextFreeToSend) {
  WriteJob("a.cfg", "a.flg", "[ -e " + box_.HostPath("slow") + " ] && sleep 60\nexit 0\n");
  box_.Write("slow", "");
  Running first = box_.Start({.args = {"a.cfg"}});
  AwaitFile("proc.log");
  kill(-first.pid, SIGKILL);  // the run and its processor
  RunResult killed = Sandbox::Wait(first);
  EXPECT_EQ(killed.signal, SIGKILL);
  EXPECT_FALSE(box_.Exists("a.flg"));

  std::remove(box_.HostPath("slow").c_str());
  RunResult next = box_.Run({"a.cfg"});
  EXPECT_EQ(next.exit_code, 0) << next.out;
  EXPECT_EQ(Count(next.out, "done!"), 1);
  EXPECT_EQ(ProcessorRuns(), 2);
  EXPECT_TRUE(box_.DatedToday("a.flg"));
}

TEST_F(ReliabilityTest, WaitingRunSendsWhenTheFirstRunsProcessorFailed) {
  // The first call fails after a while; any later call succeeds.
  std::string started = box_.HostPath("started");
  WriteJob("a.cfg", "a.flg",
           "[ -e " + started + " ] && exit 0\ntouch " + started + "\nsleep 1\nexit 1\n");
  Running first = box_.Start({.args = {"a.cfg"}});
  AwaitFile("started");
  Running second = box_.Start({.args = {"a.cfg"}});
  RunResult failed = Sandbox::Wait(first);
  RunResult sent = Sandbox::Wait(second);
  EXPECT_EQ(failed.exit_code, 255);
  EXPECT_EQ(Count(failed.out, "Fatal: fileecho processor returned non-zero exitcode"), 1);
  EXPECT_EQ(sent.exit_code, 0) << sent.out;
  EXPECT_EQ(Count(sent.out, "done!"), 1);
  EXPECT_EQ(ProcessorRuns(), 2);
  EXPECT_TRUE(box_.DatedToday("a.flg"));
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
      {"processor floods its output", {}, "head -c 20000000 /dev/zero\nexit 0\n"},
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

TEST_F(ReliabilityTest, ReadOnlyFlagDirectoryIsTheCreateWarningAndNothingElse) {
  box_.MakeDir("flags");
  WriteJob("a.cfg", "flags/a.flg", "exit 0\n");
  box_.Write("proc.log", "");  // the processor runs as nobody too
  chmod(box_.HostPath("proc.log").c_str(), 0666);
  chmod(box_.HostPath("flags").c_str(), 0555);
  RunResult r = box_.Run({.args = {"a.cfg"}, .unprivileged = true});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Count(r.out, "Warning: Unable to create file " + box_.HostPath("flags/a.flg") + "\r\n"),
            1)
      << r.out;
  EXPECT_EQ(Count(r.out, "Warning"), 1) << r.out;
  EXPECT_EQ(Count(r.out, "done!\r\n\r\n[memory leak = 0]\r\n"), 1) << r.out;
  EXPECT_EQ(ProcessorRuns(), 1);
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

TEST_F(ReliabilityTest, IncludeChainBeyondTheOpenFileLimitGivesWarnings) {
  if (!CurrentProfile().native) GTEST_SKIP() << "the limit must apply to the program alone";
  constexpr int kDepth = 200;
  for (int i = 0; i < kDepth; ++i) {
    box_.Write("chain/" + std::to_string(i) + ".cfg",
               "include chain/" + std::to_string(i + 1) + ".cfg\r\n");
  }
  WriteJob("job.cfg", "a.flg", "exit 0\n");
  box_.Write("a.cfg", "include chain/0.cfg\r\n" + box_.Read("job.cfg"));
  RunResult r = box_.Run({.args = {"a.cfg"}, .limits = {.open_files = 32}});
  ExpectOrderlyEnd(r, "chain");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_GE(Count(r.out, ": Unable to open file chain/"), 1) << r.out;
  EXPECT_EQ(Count(r.out, "done!"), 1);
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
