// An interactive run, on a terminal of its own: the processor is the terminal's foreground group
// while it runs, so that it may read the terminal and set its modes, and a processor stopped or
// interrupted there is a stop of the run. Where the terminal is not handed over, a processor
// that reads it is never waited for in vain.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "harness.h"
#include "host_runs.h"

namespace e2e {
namespace {

constexpr int kDeadlineSeconds = 20;

// The program started as the leader of a session whose controlling terminal is a new
// pseudo-terminal, with its standard handles on it, or standard input from /dev/null.
class TerminalRun {
 public:
  TerminalRun(const Sandbox& box, const std::string& config, bool input_from_null = false) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    std::string terminal = ptsname(master_);
    std::string exe =
        box.HostPath("bin/" + std::filesystem::path(CurrentProfile().exe).filename().string());
    std::string dir = box.HostPath("");
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      int fd = open(terminal.c_str(), O_RDWR);
      if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) != 0 || chdir(dir.c_str()) != 0) _exit(126);
      for (int handle = 0; handle < 3; ++handle) dup2(fd, handle);
      if (input_from_null && dup2(open("/dev/null", O_RDONLY), STDIN_FILENO) < 0) _exit(126);
      close(master_);
      DefaultSignalsForRun();
      execl(exe.c_str(), exe.c_str(), config.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~TerminalRun() {
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Reads what the terminal shows until the program ends; false when it does not end in time.
  bool Wait(std::string& shown, int& exit_code) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kDeadlineSeconds);
    for (;;) {
      struct pollfd pfd = {master_, POLLIN, 0};
      if (poll(&pfd, 1, 50) > 0) {
        char buf[4096];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) shown.append(buf, static_cast<size_t>(n));
      }
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
};

using TerminalTest = HostRunTest;

TEST_F(TerminalTest, ProcessorMayReadTheTerminalAndSetItsModes) {
  WriteJob("a.cfg", "a.flg",
           "stty -echo\ntouch " + box_.HostPath("started") + "\nread answer\nstty echo\n" +
               "echo \"$answer\" > " + box_.HostPath("answer") + "\n");
  TerminalRun run(box_, "a.cfg");
  ASSERT_TRUE(run.started());
  AwaitFile("started");
  run.Type("yes\n");
  std::string shown;
  int exit_code = -1;
  ASSERT_TRUE(run.Wait(shown, exit_code)) << "the processor was stopped off the terminal";
  EXPECT_EQ(exit_code, 0) << shown;
  EXPECT_EQ(box_.Read("answer"), "yes\n");
  EXPECT_TRUE(box_.DatedToday("a.flg"));
}

TEST_F(TerminalTest, ProcessorStoppedOrInterruptedAtTheTerminalStopsTheRun) {
  struct Row {
    const char* name;
    const char* key;
  };
  const Row rows[] = {{"Ctrl-Z", "\x1a"}, {"Ctrl-C", "\x03"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::remove(box_.HostPath("started").c_str());
    WriteJob("a.cfg", "a.flg", "touch " + box_.HostPath("started") + "\nsleep 30\n");
    TerminalRun run(box_, "a.cfg");
    ASSERT_TRUE(run.started());
    AwaitFile("started");
    run.Type(row.key);
    std::string shown;
    int exit_code = -1;
    ASSERT_TRUE(run.Wait(shown, exit_code)) << "the run waited for its stopped processor";
    EXPECT_EQ(exit_code, 255) << shown;
    EXPECT_EQ(Count(shown, "Fatal: the run was stopped by a signal"), 1) << shown;
    EXPECT_FALSE(box_.Exists("a.flg"));
  }
}

// Standard input from /dev/null: the terminal stays the run's, and a processor that reads it
// is stopped (SIGTTIN, sent to its whole group). Stopped itself, it is ended and fails; one that
// catches SIGTTIN goes on waiting for its stopped child, until a stop signal to the run
// continues the child to meet the signal.
TEST_F(TerminalTest, ProcessorReadingATerminalNotHandedOverNeverHangsTheRun) {
  struct Row {
    const char* name;
    bool in_a_child;
    bool catches_ttin;
    int signo;  // sent to the run once the reader has started; 0 for none
  };
  const Row rows[] = {{"the processor reads", false, false, 0},
                      {"its child reads", true, false, 0},
                      {"its child reads, TERM", true, true, SIGTERM},
                      {"its child reads, HUP", true, true, SIGHUP},
                      {"its child reads, INT", true, true, SIGINT}};
  std::string reader = "touch " + box_.HostPath("started") + "\nread answer < /dev/tty\necho " +
                       "posted >> " + box_.HostPath("posts") + "\n";
  box_.Write("reader.sh", reader);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::remove(box_.HostPath("started").c_str());
    // A shell that catches a signal waits for its child before it runs its trap.
    std::string traps = row.catches_ttin ? "trap true TTIN\ntrap 'exit 1' TERM HUP INT\n" : "";
    WriteJob("a.cfg", "a.flg",
             row.in_a_child ? traps + "sh " + box_.HostPath("reader.sh") + "\n" : reader);
    TerminalRun run(box_, "a.cfg", true);
    ASSERT_TRUE(run.started());
    AwaitFile("started");
    if (row.signo != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // stopped by then
      kill(run.pid(), row.signo);
    }
    std::string shown;
    int exit_code = -1;
    ASSERT_TRUE(run.Wait(shown, exit_code)) << "the run waited for a stopped processor";
    EXPECT_EQ(exit_code, 255) << shown;
    const char* fatal = row.signo != 0 ? "Fatal: the run was stopped by a signal"
                                       : "Fatal: fileecho processor returned non-zero exitcode";
    EXPECT_EQ(Count(shown, fatal), 1) << shown;
    EXPECT_FALSE(box_.Exists("a.flg"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(box_.Exists("posts")) << "the reader went on after its run";
  }
}

}  // namespace
}  // namespace e2e
