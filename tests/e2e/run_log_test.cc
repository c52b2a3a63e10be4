// The run's log (--log=FILE), run for real: a line per result kind, whole lines under runs that
// overlap, and logs that must not be written (a symlink, a FIFO, a second name, a file the run's
// user may not write), which warn once and decide no job.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "host_runs.h"

namespace e2e {
namespace {

class RunLogTest : public HostRunTest {
 protected:
  // A due job whose processor is the shell command `command`.
  void WriteShellJob(const std::string& name, const std::string& command) {
    box_.Write(name + ".cfg", Lines({"fileecho AREA", "filename " + box_.HostPath(name + ".zip"),
                                     "description d", "runstring " + command,
                                     "flagname " + box_.HostPath(name + ".flg"), "when daily"}));
  }

  std::vector<std::string> LogLines() {
    std::string log = box_.Read("run.log");
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
      lines.push_back(log.substr(at, end - at));
    }
    EXPECT_EQ(at, log.size()) << "a line without its CR LF: " << log;
    return lines;
  }

  // The line without its stamp, which must be one.
  std::string Unstamped(const std::string& line) {
    static const std::regex kStamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )");
    EXPECT_TRUE(std::regex_search(line, kStamp)) << line;
    return line.size() > 20 ? line.substr(20) : line;
  }
};

TEST_F(RunLogTest, EachResultIsOneLine) {
  WriteShellJob("ok", "true");
  WriteShellJob("bad", "exit 3");
  WriteShellJob("sig", "kill -9 $$");
  WriteShellJob("sent", "true");
  box_.Write("sent.flg", "");  // dated today below: not logged
  box_.SetAgeDays("sent.flg", 0);
  RunResult r = box_.Run({"-k", "--log=run.log", "ok.cfg", "bad.cfg", "sig.cfg", "sent.cfg"});
  EXPECT_EQ(r.exit_code, 255) << r.out;
  box_.Run({"--mark-sent", "--log=run.log", "bad.cfg"});
  box_.Run({"--log=run.log", "missing.cfg"});  // a stop without -k is logged before it ends
  std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 5u) << box_.Read("run.log");
  const std::string d = box_.HostPath("");
  std::regex took(R"( in \d+\.\d s$)");
  EXPECT_EQ(std::regex_replace(Unstamped(lines[0]), took, ""),
            d + "ok.cfg sent " + d + "ok.zip to AREA");
  EXPECT_EQ(std::regex_replace(Unstamped(lines[1]), took, ""),
            d + "bad.cfg failed: fileecho processor returned non-zero exitcode (exit code 3)");
  EXPECT_EQ(std::regex_replace(Unstamped(lines[2]), took, ""),
            d + "sig.cfg failed: fileecho processor returned non-zero exitcode (signal SIGKILL)");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::regex_search(lines[i], took)) << lines[i];
  EXPECT_EQ(Unstamped(lines[3]), d + "bad.cfg marked as sent");
  EXPECT_EQ(Unstamped(lines[4]), d + "missing.cfg failed: config was NOT parsed successfully");
}

TEST_F(RunLogTest, HeldAndLeftJobsAreLogged) {
  box_.Write("go", "");
  // A config line ends its value at ";": the processor is a script.
  box_.Write("slow.sh", "touch started\nwhile [ -e go ]; do sleep 0.02; done\n");
  WriteShellJob("slow", "sh " + box_.HostPath("slow.sh"));
  WriteShellJob("read", "true");
  box_.Write("read.flg", "");
  box_.SetAgeDays("read.flg", 3);
  // A reader's lock on read.flg holds its job back: left, with the warning.
  int fd = open(box_.HostPath("read.flg").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
  Running first = box_.Start({.args = {"slow.cfg"}});
  AwaitFile("started");
  RunResult r = box_.Run({"--log=run.log", "slow.cfg", "read.cfg"});
  unlink(box_.HostPath("go").c_str());
  Sandbox::Wait(first);
  close(fd);
  EXPECT_EQ(r.exit_code, 255) << r.out;
  std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u) << box_.Read("run.log");
  const std::string d = box_.HostPath("");
  EXPECT_EQ(Unstamped(lines[0]), d + "slow.cfg held by another run");
  EXPECT_EQ(Unstamped(lines[1]), d + "read.cfg left: " + d +
                                     "read.flg is locked by a process that is not a run; the job "
                                     "is left for a later run");
}

// 16 runs at once over 8 failing jobs (so that every run meets every job): each run logs each
// config once, failed or held, and every line lands whole.
TEST_F(RunLogTest, OverlappingRunsWriteWholeLines) {
  constexpr int kRuns = 16;
  constexpr int kJobs = 8;
  std::vector<std::string> args = {"-k", "--log=run.log"};
  for (int j = 0; j < kJobs; ++j) {
    // Long names, so that each line is long.
    std::string name = "job" + std::to_string(j) + std::string(60, 'x');
    WriteShellJob(name, "sleep 0.0" + std::to_string(j % 5) + " && false");
    // Dated long ago, so that no run makes it for its lock, and none removes it.
    box_.Write(name + ".flg", "");
    box_.SetAgeDays(name + ".flg", 3);
    args.push_back(name + ".cfg");
  }
  for (int round = 0; round < 3; ++round) {
    std::vector<Running> runs;
    for (int i = 0; i < kRuns; ++i) runs.push_back(box_.Start({.args = args}));
    for (Running& run : runs) {
      int code = Sandbox::Wait(run).exit_code;  // 0 for a run that found every job held
      EXPECT_TRUE(code == 0 || code == 255) << code;
    }
  }
  std::vector<std::string> lines = LogLines();
  EXPECT_EQ(lines.size(), static_cast<size_t>(3 * kRuns * kJobs));
  static const std::regex kWhole(
      R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \S+/job\dx{60}\.cfg (held by another run|failed: fileecho processor returned non-zero exitcode \(exit code 1\) in \d+\.\d s)$)");
  std::map<std::string, int> per_config;
  for (const std::string& line : lines) {
    EXPECT_TRUE(std::regex_match(line, kWhole)) << line;
    per_config[line.substr(20, line.find(".cfg") - 20)]++;
  }
  EXPECT_EQ(per_config.size(), static_cast<size_t>(kJobs));
  for (const auto& [config, count] : per_config) EXPECT_EQ(count, 3 * kRuns) << config;
}

// A log that is not a regular file of one name, or that the run's user may not write, warns
// once; the jobs go out as without the log, and nothing is written through it.
TEST_F(RunLogTest, UnwritableLogWarnsOnceAndDecidesNoJob) {
  struct Case {
    const char* name;
    void (*make)(const Sandbox& box);
    bool unprivileged;
  };
  const Case kCases[] = {
      {"symlink",
       [](const Sandbox& box) {
         box.Write("victim", "precious");
         symlink("victim", box.HostPath("run.log").c_str());
       },
       false},
      {"dangling symlink",
       [](const Sandbox& box) { symlink("absent", box.HostPath("run.log").c_str()); }, false},
      {"fifo", [](const Sandbox& box) { mkfifo(box.HostPath("run.log").c_str(), 0666); }, false},
      {"hard link",
       [](const Sandbox& box) {
         box.Write("victim", "precious");
         link(box.HostPath("victim").c_str(), box.HostPath("run.log").c_str());
       },
       false},
      {"directory", [](const Sandbox& box) { box.MakeDir("run.log"); }, false},
      {"read-only file",
       [](const Sandbox& box) {
         box.Write("run.log", "");
         chmod(box.HostPath("run.log").c_str(), 0444);
       },
       true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    c.make(box);
    RunOptions options;
    options.args = {"--log=run.log", "a.cfg", "b.cfg"};
    options.unprivileged = c.unprivileged;
    box.MakeDir("own");
    if (c.unprivileged) GiveToUnprivilegedUser(box.HostPath("own"), options);
    chmod(box.HostPath("").c_str(), 0755);
    for (const char* job : {"a", "b"}) {
      box.Write(
          std::string(job) + ".cfg",
          Lines({"fileecho AREA", "filename " + box.HostPath("x.zip"), "description d",
                 "runstring true", "flagname " + box.HostPath(std::string("own/") + job + ".flg"),
                 "when daily"}));
    }
    RunResult r = box.Run(options);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(Count(r.out, "Warning: Unable to write log run.log\r\n"), 1) << r.out;
    EXPECT_EQ(Count(r.out, "done!"), 2) << r.out;
    EXPECT_TRUE(box.DatedToday("own/a.flg"));
    EXPECT_TRUE(box.DatedToday("own/b.flg"));
    if (box.Exists("victim")) {
      EXPECT_EQ(box.Read("victim"), "precious");
    }
    EXPECT_FALSE(box.Exists("absent"));
  }
}

}  // namespace
}  // namespace e2e
