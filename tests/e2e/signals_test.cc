// Signals and the ends of a run: a stop request is passed on to the processor and waited for, a
// run killed outright takes its processor with it, inherited signal settings do not change what
// is sent, and output held back reaches standard output however the run ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "host_runs.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SignalTest : public HostRunTest {
 protected:
  // A job whose processor marks its start, takes a second, then posts; `trap` comes first and
  // `exec` makes the processor the shell itself.
  void WriteSlowJob(const std::string& trap, bool exec) {
    WriteJob("a.cfg", "a.flg",
             trap + "touch " + box_.HostPath("started") + "\nsleep 1\n" + Post() + "\n");
    if (exec) {
      std::string cfg = box_.Read("a.cfg");
      cfg.replace(cfg.find("runstring sh"), 12, "runstring exec sh");
      box_.Write("a.cfg", cfg);
    }
    box_.Write("b.cfg", Lines({"fileecho E", "filename b.zip", "description d", "runstring true",
                               "flagname " + box_.HostPath("b.flg"), "when daily"}));
  }

  std::string Post() { return "echo posted >> " + box_.HostPath("posts"); }
  int Posts() { return Count(box_.Read("posts"), "posted"); }

  std::string SentUpTo() {
    return box_.Expand(
        Lines({"{BANNER}", "  parsing config a.cfg", "  sending file " + box_.HostPath("a.zip")}) +
        "\r");
  }
};

struct StopCase {
  const char* name;
  int signo;
  bool processor_finishes;  // it traps the signal, posts and ends with 0
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopSignalTest : public SignalTest, public testing::WithParamInterface<StopCase> {};

TEST_P(StopSignalTest, OnePostOverTwoRuns) {
  const StopCase& c = GetParam();
  if (c.processor_finishes) {
    WriteSlowJob("trap '" + Post() + "; exit 0' TERM HUP INT\n", true);
  } else {
    WriteSlowJob("", false);
  }
  Running run = box_.Start({.args = {"a.cfg", "b.cfg"}});
  AwaitFile("started");
  kill(run.pid, c.signo);  // the program alone, not its process group
  RunResult stopped = Sandbox::Wait(run);
  EXPECT_EQ(stopped.exit_code, 255);
  std::string finished =
      c.processor_finishes ? Lines({"  creating flag " + box_.HostPath("a.flg"), "done!", ""}) : "";
  EXPECT_EQ(stopped.out,
            SentUpTo() + finished + Lines({"Fatal: the run was stopped by a signal", ""}));
  EXPECT_EQ(box_.DatedToday("a.flg"), c.processor_finishes);
  EXPECT_FALSE(box_.Exists("b.flg")) << "a later config was handled after the stop";
  // Whatever the processor was doing has ended with the run.
  std::this_thread::sleep_for(milliseconds(1500));
  EXPECT_EQ(Posts(), c.processor_finishes ? 1 : 0);
  RunResult next = box_.Run({"a.cfg"});
  EXPECT_EQ(next.exit_code, 0) << next.out;
  EXPECT_EQ(Posts(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StopSignalTest,
    testing::Values(StopCase{"term", SIGTERM, false}, StopCase{"hup", SIGHUP, false},
                    StopCase{"int", SIGINT, false}, StopCase{"term_finishing", SIGTERM, true},
                    StopCase{"hup_finishing", SIGHUP, true},
                    StopCase{"int_finishing", SIGINT, true}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST_F(SignalTest, SignalIgnoredWhenTheRunStartedStaysIgnored) {
  WriteSlowJob("", false);
  Running run = box_.Start({.args = {"a.cfg"}, .ignored_signals = {SIGHUP}});  // as nohup leaves it
  AwaitFile("started");
  kill(run.pid, SIGHUP);
  RunResult r = Sandbox::Wait(run);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Posts(), 1);
  EXPECT_TRUE(box_.DatedToday("a.flg"));
}

// The processes that a run started, as the system lists the run's children: the processor, and
// through the shell the guard of its group.
std::vector<int> ChildrenOf(int pid) {
  std::istringstream children(
      ReadText("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
  std::vector<int> found;
  for (int child = 0; children >> child;) found.push_back(child);
  return found;
}

// True while the process runs: neither gone nor a zombie left for its new parent to collect.
bool StillAlive(int pid) {
  std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

TEST_F(SignalTest, RunKilledOutrightTakesItsProcessorAlong) {
  // A plain runstring is started directly, so the processor is the child that asked to die with
  // the run; "exec" makes the shell the processor itself.
  for (bool exec : {false, true}) {
    SCOPED_TRACE(exec ? "exec in front" : "plain runstring");
    std::remove(box_.HostPath("started").c_str());
    WriteSlowJob("", exec);
    Running run = box_.Start({.args = {"a.cfg"}});
    AwaitFile("started");
    std::vector<int> children = ChildrenOf(run.pid);
    EXPECT_FALSE(children.empty());
    kill(run.pid, SIGKILL);
    RunResult killed = Sandbox::Wait(run);
    EXPECT_EQ(killed.signal, SIGKILL);
    std::this_thread::sleep_for(milliseconds(1500));
    for (int child : children) EXPECT_FALSE(StillAlive(child)) << "a child outlived its run";
    EXPECT_EQ(Posts(), 0) << "the processor posted for a run that was gone";
    EXPECT_FALSE(box_.DatedToday("a.flg"));  // made for the lock, dated as never sent
    RunResult next = box_.Run({"a.cfg"});
    EXPECT_EQ(Count(next.out, "done!"), 1) << next.out;
    EXPECT_EQ(Posts(), 1);
    std::remove(box_.HostPath("posts").c_str());
    std::remove(box_.HostPath("a.flg").c_str());
  }
}

TEST_F(SignalTest, InheritedSignalSettingsDoNotChangeWhatIsSent) {
  struct Row {
    const char* name;
    RunOptions options;
  };
  box_.Write("big.log", std::string(4096, 'l'));
  const Row rows[] = {
      // Every processor would look failed: its exit status would be gone.
      {"a parent that ignores SIGCHLD", {.ignored_signals = {SIGCHLD}}},
      // Every write to a log over the limit would kill the run before its first job.
      {"a log over the file-size limit",
       {.limits = {.file_size = 1024}, .stdout_file = box_.HostPath("big.log")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::remove(box_.HostPath("a.flg").c_str());
    WriteJob("a.cfg", "a.flg", "exit 0\n");
    RunOptions options = row.options;
    options.args = {"a.cfg"};
    RunResult r = box_.Run(options);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.signal, 0);
    EXPECT_TRUE(box_.DatedToday("a.flg"));
  }
  EXPECT_EQ(box_.Read("big.log"), std::string(4096, 'l'));
  EXPECT_EQ(ProcessorRuns(), 2);
}

// A config file held by a write lease: opening it waits until the test lets go, so the program is
// stopped at a known point with output held back.
class LeasedConfig {
 public:
  explicit LeasedConfig(const std::string& path) {
    signal(SIGIO, SIG_IGN);  // the lease's break notice
    fd_ = open(path.c_str(), O_WRONLY);
    ok_ = fd_ >= 0 && fcntl(fd_, F_SETLEASE, F_WRLCK) == 0;
  }
  ~LeasedConfig() { Release(); }
  bool ok() const { return ok_; }
  // Returns once another process waits in its open of the file.
  bool AwaitOpener() {
    for (int i = 0; i < 1000; ++i) {
      if (fcntl(fd_, F_GETLEASE) != F_WRLCK) return true;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
  }
  void Release() {
    if (fd_ < 0) return;
    fcntl(fd_, F_SETLEASE, F_UNLCK);
    close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

TEST_F(SignalTest, StopWhileAConfigIsReadTakesEffectAfterTheRead) {
  box_.Write("a.cfg", Lines({"fileecho E", "filename a.zip", "description d", "runstring true",
                             "flagname a.flg", "when monthly 0"}));
  WriteJob("b.cfg", "b.flg", "exit 0\n");
  LeasedConfig lease(box_.HostPath("b.cfg"));
  if (!lease.ok()) GTEST_SKIP() << "this file system takes no leases";
  Running run = box_.Start({.args = {"a.cfg", "b.cfg"}});
  ASSERT_TRUE(lease.AwaitOpener());
  kill(run.pid, SIGTERM);
  std::this_thread::sleep_for(milliseconds(100));
  lease.Release();
  RunResult r = Sandbox::Wait(run);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, box_.Expand(Lines({"{BANNER}", "  parsing config a.cfg",
                                      "  nothing to send today", "", "  parsing config b.cfg",
                                      "Fatal: the run was stopped by a signal", ""})));
  EXPECT_EQ(ProcessorRuns(), 0);
}

// What a processor left running once it was waited for is its own: a run killed later, here
// while it opens the next config, does not take it along.
TEST_F(SignalTest, RunKilledAfterAJobLeavesWhatThatJobLeftRunning) {
  box_.Write("left.sh", "(sleep 1; echo left >> " + box_.HostPath("posts") + ") &\n");
  box_.Write("a.cfg", Lines({"fileecho E", "filename a.zip", "description d",
                             "runstring sh " + box_.HostPath("left.sh") + " && true",
                             "flagname " + box_.HostPath("a.flg"), "when daily"}));
  WriteJob("b.cfg", "b.flg", "exit 0\n");
  LeasedConfig lease(box_.HostPath("b.cfg"));
  if (!lease.ok()) GTEST_SKIP() << "this file system takes no leases";
  Running run = box_.Start({.args = {"a.cfg", "b.cfg"}});
  ASSERT_TRUE(lease.AwaitOpener());
  kill(run.pid, SIGKILL);
  EXPECT_EQ(Sandbox::Wait(run).signal, SIGKILL);
  lease.Release();
  EXPECT_TRUE(box_.DatedToday("a.flg"));
  std::this_thread::sleep_for(milliseconds(1500));
  EXPECT_EQ(Count(box_.Read("posts"), "left"), 1) << "the run took a waited job's process along";
  EXPECT_EQ(ProcessorRuns(), 0);
}

TEST_F(SignalTest, OutputHeldBackIsWrittenWhenASignalEndsTheRun) {
  box_.Write("a.cfg", Lines({"fileecho E", "filename a.zip", "description d", "runstring true",
                             "flagname a.flg", "when monthly 0"}));
  WriteJob("b.cfg", "b.flg", "exit 0\n");
  LeasedConfig lease(box_.HostPath("b.cfg"));
  if (!lease.ok()) GTEST_SKIP() << "this file system takes no leases";
  Running run = box_.Start({.args = {"a.cfg", "b.cfg"}});  // output to a pipe: held back
  ASSERT_TRUE(lease.AwaitOpener());
  kill(run.pid, SIGUSR1);
  RunResult r = Sandbox::Wait(run);
  EXPECT_EQ(r.signal, SIGUSR1);
  EXPECT_EQ(r.out, box_.Expand(Lines({"{BANNER}", "  parsing config a.cfg",
                                      "  nothing to send today", "", "  parsing config b.cfg"})));
}

TEST_F(SignalTest, NonBlockingOutputGetsEveryLine) {
  std::string noise;
  for (int i = 0; i < 20000; ++i) noise += "colour red\r\n";
  WriteJob("job.cfg", "a.flg", "exit 0\n");
  box_.Write("a.cfg", noise + box_.Read("job.cfg"));
  RunResult r = box_.Run({.args = {"a.cfg"}, .read_delay_ms = 1000, .nonblocking_stdout = true});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Count(r.out, "unknown keyword - COLOUR\r\n"), 20000);
  EXPECT_EQ(Count(r.out, "done!\r\n\r\n[memory leak = 0]\r\n"), 1);
}

// A full pipe that nobody reads: the run's write waits, and a stop signal ends the wait, so the
// run stops as for any signal instead of holding on for ever. Nothing is read until it has ended.
TEST_F(SignalTest, StopSignalEndsAWriteToAFullPipe) {
  struct Row {
    const char* name;
    int signo;
    bool nonblocking;  // the output's O_NONBLOCK set by whoever made it
  };
  const Row rows[] = {{"TERM", SIGTERM, false},
                      {"HUP", SIGHUP, false},
                      {"INT", SIGINT, false},
                      {"TERM, non-blocking output", SIGTERM, true}};
  std::string noise;
  for (int i = 0; i < 20000; ++i) noise += "colour red\r\n";
  WriteJob("job.cfg", "b.flg", "exit 0\n");
  box_.Write("b.cfg", noise + box_.Read("job.cfg"));
  box_.Write("a.cfg", Lines({"fileecho E", "filename a.zip", "description d", "runstring true",
                             "flagname " + box_.HostPath("a.flg"), "when daily"}));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::remove(box_.HostPath("a.flg").c_str());
    Running run = box_.Start({.args = {"a.cfg", "b.cfg"}, .nonblocking_stdout = row.nonblocking});
    // b.cfg's warnings fill the pipe while it is read: it is full once it stops filling.
    int capacity = fcntl(run.out_fd, F_GETPIPE_SZ);
    int queued = 0, before = -1;
    for (int i = 0; i < 100 && (queued < capacity / 2 || queued != before); ++i) {
      before = queued;
      std::this_thread::sleep_for(milliseconds(100));
      ioctl(run.out_fd, FIONREAD, &queued);
    }
    ASSERT_GE(queued, capacity / 2) << "the output did not fill up";
    ASSERT_TRUE(Sandbox::StillRunning(run));
    kill(run.pid, row.signo);
    for (int i = 0; i < 500 && Sandbox::StillRunning(run); ++i) {
      std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_FALSE(Sandbox::StillRunning(run)) << "the stop did not end the waiting write";
    RunResult r = Sandbox::Wait(run);
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.out.rfind(box_.Expand("{BANNER}\r\n  parsing config a.cfg\r\n"), 0), 0u);
    EXPECT_EQ(Count(r.out, "done!"), 1);  // a.cfg's, before the pipe filled
    EXPECT_TRUE(box_.DatedToday("a.flg"));
    EXPECT_FALSE(box_.Exists("b.flg"));
  }
  EXPECT_EQ(ProcessorRuns(), 0);
  // b.cfg's job was never held: a run that is read sends it.
  RunResult next = box_.Run({"b.cfg"});
  EXPECT_EQ(next.exit_code, 0);
  EXPECT_EQ(Count(next.out, "done!"), 1);
  EXPECT_EQ(ProcessorRuns(), 1);
}

}  // namespace
}  // namespace e2e
