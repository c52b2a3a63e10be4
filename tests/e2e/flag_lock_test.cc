// The job's lock is a write lock on its flag file: another local user who squats every name the
// old locks were known by and read-locks every flag it may read doubles no job; many runs
// overlapping on many jobs send each once; what a killed run's processor started outside its
// process group still holds its job; and a run that removes the flag it made while another waits
// to lock it leaves that one to make it again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "host_runs.h"

namespace e2e {
namespace {

constexpr int kJobs = 20;

class FlagLockRunTest : public HostRunTest {};

// Shell lines that wait for the file `go`, for 20 s at most, so that nothing outlives a test.
std::string AwaitGo(const std::string& go) {
  return "n=0; while [ ! -e " + go + " ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n + 1)); done";
}

// The abstract socket name the old lock of a flag file had: anyone could compute it.
std::string OldLockName(const std::string& path) {
  uint64_t fnv = 0xCBF29CE484222325ull;
  uint64_t mix = 0x9E3779B97F4A7C15ull ^ path.size();
  for (unsigned char c : path) {
    fnv = (fnv ^ c) * 0x100000001B3ull;
    mix = (mix ^ c) * 0xBF58476D1CE4E5B9ull;
    mix ^= mix >> 31;
  }
  char name[64];
  std::snprintf(name, sizeof name, "hatchlet-job-%016llX%016llX",
                static_cast<unsigned long long>(fnv), static_cast<unsigned long long>(mix));
  return name;
}

// Another local user, nobody, who holds what it can of every job: the names the old locks were
// known by, and read locks of both kinds on every flag file it may read. It holds them until
// killed.
class Squatter {
 public:
  explicit Squatter(const std::vector<std::string>& flags) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
      int held = 0;
      for (const std::string& flag : flags) {
        int s = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string name = OldLockName(flag);
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (bind(s, reinterpret_cast<const sockaddr*>(&address), length) == 0) ++held;
        int fd = open(flag.c_str(), O_RDONLY);
        if (fd < 0) continue;
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        if (fcntl(fd, F_OFD_SETLK, &lock) == 0) ++held;
        if (flock(open(flag.c_str(), O_RDONLY), LOCK_SH) == 0) ++held;
      }
      char c = static_cast<char>(held);
      if (write(ready[1], &c, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    if (read(ready[0], &c, 1) == 1) held_ = c;
    close(ready[0]);
  }
  ~Squatter() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  int held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int held_ = 0;
};

// The names hold nothing; a read lock on a flag the squatter may read holds its job back, but
// only loudly (a warning, exit code 255), never doubled, and only while it stands.
TEST_F(FlagLockRunTest, SquatterOfEveryNameAndEveryReadableFlagDoublesNoJob) {
  if (geteuid() != 0) GTEST_SKIP() << "the squatter is another user than the runs";
  std::vector<std::string> configs = WriteJobs(kJobs, "");
  // Half the flags are there from yesterday, readable by anyone; the others are made by the run.
  std::vector<std::string> flags;
  for (int i = 0; i < kJobs; ++i) {
    flags.push_back(Flag(i));
    if (i % 2 != 0) continue;
    box_.Write("flags/" + std::to_string(i) + ".flg", "");
    chmod(Flag(i).c_str(), 0644);
    box_.SetAgeDays("flags/" + std::to_string(i) + ".flg", 1);
  }
  {
    Squatter squatter(flags);
    ASSERT_EQ(squatter.held(), kJobs + kJobs / 2 * 2);
    RunResult r = box_.Run(RunOptions{.args = configs});
    EXPECT_EQ(r.exit_code, 255) << r.out;
    EXPECT_EQ(Count(r.out, "done!"), kJobs / 2) << r.out;
    EXPECT_EQ(Count(r.out, "is being sent by another run"), 0) << r.out;
    EXPECT_EQ(Count(r.out,
                    ".flg is locked by a process that is not a run; the job is left for a "
                    "later run\r\n\r\n"),
              kJobs / 2)
        << r.out;
  }
  RunResult again = box_.Run(RunOptions{.args = configs});
  EXPECT_EQ(again.exit_code, 0) << again.out;
  EXPECT_EQ(Count(again.out, "done!"), kJobs / 2) << again.out;
  EXPECT_EQ(Count(again.out, "had been already sent today"), kJobs / 2) << again.out;
  for (int i = 0; i < kJobs; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(PostsOf(i), 1);
    EXPECT_TRUE(box_.DatedToday("flags/" + std::to_string(i) + ".flg"));
    // Dated, an empty flag keeps no read right for those who may not write it.
    struct stat st {};
    ASSERT_EQ(stat(Flag(i).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IROTH, 0u);
    EXPECT_FALSE((st.st_mode & S_IRGRP) != 0 && (st.st_mode & S_IWGRP) == 0);
  }
}

TEST_F(FlagLockRunTest, SixteenOverlappingRunsSendEachOfTwentyJobsOnce) {
  constexpr int kRuns = 16;
  std::vector<std::string> configs = WriteJobs(kJobs, "sleep 0.2\n");
  std::vector<Running> runs;
  for (int i = 0; i < kRuns; ++i) runs.push_back(box_.Start({.args = configs}));
  int done = 0;
  for (Running& run : runs) {
    RunResult r = Sandbox::Wait(run);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    done += Count(r.out, "done!");
    // Every job of every run is sent, found sent, or found held by the run sending it.
    EXPECT_EQ(Count(r.out, "done!") + Count(r.out, "had been already sent today") +
                  Count(r.out, "is being sent by another run"),
              kJobs)
        << r.out;
  }
  EXPECT_EQ(done, kJobs);
  for (int i = 0; i < kJobs; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(PostsOf(i), 1);
    EXPECT_TRUE(box_.DatedToday("flags/" + std::to_string(i) + ".flg"));
  }
}

// The shell that runs a command with shell syntax dies with its run, and so does its process
// group; what it started in a session of its own goes on, with the flag file open, and holds the
// job until it ends. Then the job is free again, and is sent once more, since its run never
// dated the flag.
TEST_F(FlagLockRunTest, WhatAKilledRunsShellStartedHoldsTheJobUntilItEnds) {
  // The first call waits to be let go; any later one posts at once.
  std::string go = box_.HostPath("go");
  std::string started = box_.HostPath("started");
  WriteJob("a.cfg", "a.flg",
           "if [ ! -e " + started + " ]; then\ntouch " + started + "\n" + AwaitGo(go) +
               "\nfi\necho posted >> " + box_.HostPath("posts") + "\n");
  std::string cfg = box_.Read("a.cfg");
  // Shell syntax (a ";" would start the config line's comment).
  cfg.replace(cfg.find("@FileName@"), 10, "@FileName@ && true");
  cfg.replace(cfg.find("runstring sh"), 12, "runstring setsid sh");
  box_.Write("a.cfg", cfg);
  Running run = box_.Start({.args = {"a.cfg"}});
  AwaitFile("started");
  kill(run.pid, SIGKILL);
  EXPECT_EQ(Sandbox::Wait(run).signal, SIGKILL);
  RunResult held = box_.Run({"a.cfg"});
  EXPECT_EQ(Count(held.out, "  a.zip is being sent by another run\r\n\r\n"), 1) << held.out;
  box_.Write("go", "");
  for (int i = 0; i < 500 && Count(box_.Read("posts"), "posted") == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(Count(box_.Read("posts"), "posted"), 1) << "the processor did not go on";
  // It ends right after posting; its descriptor goes with it.
  RunResult r;
  for (int i = 0; i < 100; ++i) {
    r = box_.Run({"a.cfg"});
    if (Count(r.out, "is being sent by another run") == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(Count(r.out, "done!"), 1) << r.out;
  EXPECT_TRUE(box_.DatedToday("a.flg"));
  EXPECT_EQ(ProcessorRuns(), 2);
  EXPECT_EQ(Count(box_.Read("posts"), "posted"), 2);
}

// Starts the program traced, and lets it run to its first lock of a flag file: a stop at the
// entry of fcntl(F_OFD_SETLK) with a write lock. False when it never gets there.
bool RunToFlagLock(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return false;
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr) != 0) return false;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return false;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) continue;
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) return false;
    if (info.op != PTRACE_SYSCALL_INFO_ENTRY || info.entry.nr != SYS_fcntl ||
        info.entry.args[1] != F_OFD_SETLK) {
      continue;
    }
    struct flock lock {};
    iovec local = {&lock, sizeof lock};
    iovec remote = {reinterpret_cast<void*>(info.entry.args[2]), sizeof lock};
    if (process_vm_readv(pid, &local, 1, &remote, 1, 0) == sizeof lock && lock.l_type == F_WRLCK) {
      return true;
    }
  }
}

// Run A made the flag for its lock and its processor fails; run B has opened that flag and is
// about to lock it when A removes it. B must not send the job under a lock of a file that no
// longer has a name: it starts over, makes the flag anew, sends the job, and the flag is there.
TEST_F(FlagLockRunTest, FlagRemovedByItsMakerWhileAnotherWaitsToLockItIsMadeAgain) {
  if (!CurrentProfile().native) GTEST_SKIP() << "the program must be traced itself";
  std::string go = box_.HostPath("go");
  WriteJob("a.cfg", "a.flg",
           "[ -e " + box_.HostPath("started") + " ] && exit 0\ntouch " + box_.HostPath("started") +
               "\n" + AwaitGo(go) + "\nexit 1\n");
  Running first = box_.Start({.args = {"a.cfg"}});
  AwaitFile("started");
  ASSERT_TRUE(box_.Exists("a.flg"));
  // The second run, traced from its start until it is about to lock the flag.
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  std::string exe =
      box_.HostPath("bin/" + std::filesystem::path(CurrentProfile().exe).filename().string());
  pid_t second = fork();
  if (second == 0) {
    if (chdir(box_.HostPath("").c_str()) != 0) _exit(126);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    execl(exe.c_str(), exe.c_str(), "a.cfg", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  ASSERT_TRUE(RunToFlagLock(second));
  box_.Write("go", "");
  RunResult failed = Sandbox::Wait(first);
  EXPECT_EQ(failed.exit_code, 255) << failed.out;
  EXPECT_FALSE(box_.Exists("a.flg")) << "the first run left the flag it made";
  ptrace(PTRACE_DETACH, second, nullptr, nullptr);
  std::string shown;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
    shown.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(second, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  EXPECT_EQ(Count(shown, "done!"), 1) << shown;
  EXPECT_TRUE(box_.DatedToday("a.flg"));
  EXPECT_EQ(ProcessorRuns(), 2);
}

}  // namespace
}  // namespace e2e
