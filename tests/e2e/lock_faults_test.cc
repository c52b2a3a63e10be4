// A job is never sent without its lock. A reader of a flag (a descriptor it opened while the
// flag was readable to it) can hold the job back with a read lock, but only loudly: every run
// leaves the job with a warning and ends with exit code 255, and none sends it. A read lock
// that comes and goes never doubles a job nor reads as another run. A file system without
// locks, and a date that cannot be set after a send, are provoked with a preloaded fault shim.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "host_runs.h"

namespace e2e {
namespace {

// Another local user (nobody, when the suite runs as root) who opens a flag while it may read
// it and holds a read lock on it, all the time or on and off, until killed.
class Reader {
 public:
  enum Mode { kHolds, kToggles };
  Reader(const std::string& flag, Mode mode) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(1);
      int fd = open(flag.c_str(), O_RDONLY);
      struct flock lock {};
      lock.l_whence = SEEK_SET;
      lock.l_type = F_RDLCK;
      char ok = fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 'y' : 'n';
      if (write(ready[1], &ok, 1) != 1) _exit(1);
      for (;;) {
        if (mode == kHolds) {
          pause();
          continue;
        }
        // As fast as it goes: a run's refused lock then often finds no holder when it looks.
        lock.l_type = F_UNLCK;
        fcntl(fd, F_OFD_SETLK, &lock);
        lock.l_type = F_RDLCK;
        fcntl(fd, F_OFD_SETLK, &lock);
      }
    }
    close(ready[1]);
    char c = 0;
    took_ = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
  }
  ~Reader() { End(); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  bool took() const { return took_; }
  void End() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool took_ = false;
};

class LockFaultTest : public HostRunTest {
 protected:
  std::string FlagFile(int i) { return "flags/" + std::to_string(i) + ".flg"; }
  std::string LeftLine(int i) {
    return "Warning: " + Flag(i) +
           " is locked by a process that is not a run; the job is left for a later run\r\n\r\n";
  }
  // An empty flag from yesterday that others may read.
  void OldReadableFlag(int i) {
    box_.Write(FlagFile(i), "");
    chmod(Flag(i).c_str(), 0644);
    box_.SetAgeDays(FlagFile(i), 1);
  }
};

// Flags 0 and 1 are read-locked from descriptors opened while they were 0644; flag 1 has
// since become 0600, as a dating would leave it, which the open descriptor outlives.
TEST_F(LockFaultTest, ReadersLockHoldsItsJobBackLoudlyUnderOverlappingRuns) {
  for (int runs : {3, 16}) {
    SCOPED_TRACE(runs);
    unlink(box_.HostPath("posts.log").c_str());
    std::vector<std::string> configs = WriteJobs(4, "sleep 0.2\n");
    for (int i = 0; i < 4; ++i) unlink(Flag(i).c_str());
    OldReadableFlag(0);
    OldReadableFlag(1);
    Reader first(Flag(0), Reader::kHolds);
    Reader second(Flag(1), Reader::kHolds);
    ASSERT_TRUE(first.took() && second.took());
    chmod(Flag(1).c_str(), 0600);
    std::vector<Running> started;
    for (int r = 0; r < runs; ++r) started.push_back(box_.Start({.args = configs}));
    int done = 0;
    for (Running& run : started) {
      RunResult r = Sandbox::Wait(run);
      EXPECT_EQ(r.exit_code, 255) << r.out;
      EXPECT_EQ(Count(r.out, LeftLine(0)), 1) << r.out;
      EXPECT_EQ(Count(r.out, LeftLine(1)), 1) << r.out;
      EXPECT_EQ(Count(r.out, "  0.zip is being sent by another run"), 0) << r.out;
      EXPECT_EQ(Count(r.out, "  1.zip is being sent by another run"), 0) << r.out;
      done += Count(r.out, "done!");
    }
    EXPECT_EQ(done, 2);
    EXPECT_EQ(PostsOf(0) + PostsOf(1), 0);
    EXPECT_EQ(PostsOf(2), 1);
    EXPECT_EQ(PostsOf(3), 1);
    EXPECT_FALSE(box_.DatedToday(FlagFile(0)) || box_.DatedToday(FlagFile(1)));
    // Once the reader lets go, the next run sends what was left, and nothing twice.
    first.End();
    second.End();
    RunResult after = box_.Run(RunOptions{.args = configs});
    EXPECT_EQ(after.exit_code, 0) << after.out;
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(PostsOf(i), 1);
      EXPECT_TRUE(box_.DatedToday(FlagFile(i)));
    }
    struct stat st {};
    ASSERT_EQ(stat(Flag(0).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "dated, an empty flag keeps no reader";
  }
}

// A read lock that comes and goes, rounds of overlapping runs on one job, a day each (the flag
// set back to yesterday before each round): never two posts in a round, "being sent by another
// run" only in a round where a run sent it, and exit code 255 exactly for the runs that left it.
TEST_F(LockFaultTest, ToggledReadLockNeverDoublesAJobNorShowsARunThatIsNotThere) {
  std::vector<std::string> configs = WriteJobs(1, "");
  OldReadableFlag(0);
  Reader reader(Flag(0), Reader::kToggles);
  ASSERT_TRUE(reader.took());
  struct Series {
    int runs;
    int rounds;
  };
  int left = 0, sent = 0, held = 0;
  for (Series s : {Series{1, 200}, Series{3, 60}, Series{16, 15}}) {
    for (int round = 0; round < s.rounds; ++round) {
      SCOPED_TRACE(std::to_string(s.runs) + " runs, round " + std::to_string(round));
      unlink(box_.HostPath("posts.log").c_str());
      box_.SetAgeDays(FlagFile(0), 1);
      std::vector<Running> started;
      for (int r = 0; r < s.runs; ++r) started.push_back(box_.Start({.args = configs}));
      int held_here = 0;
      for (Running& run : started) {
        RunResult r = Sandbox::Wait(run);
        bool was_left = Count(r.out, LeftLine(0)) == 1;
        EXPECT_EQ(r.exit_code, was_left ? 255 : 0) << r.out;
        EXPECT_EQ(Count(r.out, LeftLine(0)) + Count(r.out, "done!") +
                      Count(r.out, "had been already sent today") +
                      Count(r.out, "is being sent by another run"),
                  1)
            << r.out;
        left += was_left;
        held_here += Count(r.out, "is being sent by another run");
      }
      int posts = PostsOf(0);
      ASSERT_LE(posts, 1);
      if (held_here > 0) {
        ASSERT_EQ(posts, 1) << "a run saw another run that sent nothing";
      }
      sent += posts;
      held += held_here;
    }
  }
  // The lock is there about half of the time: both outcomes must have been met.
  EXPECT_GT(left, 0);
  EXPECT_GT(sent, 0);
  std::printf("toggled read lock: %d runs left the job, %d sends, %d held by another run\n", left,
              sent, held);
}

// A run whose standard output is a full pipe that nobody reads waits before it takes the job's
// lock, never while holding it: another run sends the job meanwhile, and once the pipe is read
// the waiting run finds it sent.
TEST_F(LockFaultTest, FullOutputPipeNeverBlocksARunThatHoldsAJob) {
  WriteJob("a.cfg", "a.flg", "");
  std::string fifo = box_.HostPath("out.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int pipe_end = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(pipe_end, 0);
  char fill[4096] = {};
  while (write(pipe_end, fill, sizeof fill) > 0) {
  }
  Running blocked = box_.Start({.args = {"a.cfg"}, .stdout_file = fifo});
  usleep(300000);
  ASSERT_TRUE(Sandbox::StillRunning(blocked)) << "the run did not wait for the full pipe";
  RunResult other = box_.Run({"a.cfg"});
  EXPECT_EQ(other.exit_code, 0) << other.out;
  EXPECT_EQ(Count(other.out, "done!"), 1) << other.out;
  EXPECT_EQ(Count(other.out, "is being sent by another run"), 0) << other.out;
  // The pipe is read at last: the waiting run goes on, and finds the job sent.
  std::string shown;
  char buf[65536];
  for (int i = 0; i < 2000 && Sandbox::StillRunning(blocked); ++i) {
    ssize_t n = read(pipe_end, buf, sizeof buf);
    if (n > 0) shown.append(buf, static_cast<size_t>(n));
    usleep(5000);
  }
  for (ssize_t n; (n = read(pipe_end, buf, sizeof buf)) > 0;) {
    shown.append(buf, static_cast<size_t>(n));
  }
  RunResult waited = Sandbox::Wait(blocked);
  close(pipe_end);
  EXPECT_EQ(waited.exit_code, 0);
  EXPECT_EQ(Count(shown, "  a.zip had been already sent today\r\n"), 1) << shown;
  EXPECT_EQ(ProcessorRuns(), 1);
}

#if defined(HATCHLET_FAULT_SHIM) && defined(HATCHLET_DYNAMIC_EXE)

// The dynamically linked program with the fault shim preloaded.
class ShimmedRunTest : public LockFaultTest {
 protected:
  RunResult RunWithFault(const std::string& fault, const std::vector<std::string>& args,
                         const char* exe = HATCHLET_DYNAMIC_EXE) {
    RunOptions options;
    std::string& placed = placed_[exe];
    if (placed.empty()) placed = box_.PlaceProgram(exe);
    options.program = placed;
    options.args = args;
    options.env = {"LD_PRELOAD=" + std::string(HATCHLET_FAULT_SHIM), "HATCHLET_FAULT=" + fault,
                   "ASAN_OPTIONS=verify_asan_link_order=0"};
    return box_.Run(options);
  }
  std::map<std::string, std::string> placed_;  // each program once in the sandbox
};

// NFS without a lock manager: no lock can be had, which is not a lock held; the job goes on,
// and says what that means.
TEST_F(ShimmedRunTest, FileSystemWithoutLocksWarnsAndSends) {
  if (!CurrentProfile().native) GTEST_SKIP() << "the shim is preloaded into the program itself";
  for (const char* fault : {"lock=ENOLCK", "lock=EINVAL"}) {
    SCOPED_TRACE(fault);
    unlink(box_.HostPath("posts.log").c_str());
    std::vector<std::string> configs = WriteJobs(2, "");
    OldReadableFlag(0);  // one flag there, one made for the lock
    unlink(Flag(1).c_str());
    RunResult r = RunWithFault(fault, configs);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NE(r.out.find("Warning: " + Flag(i) +
                           " cannot be locked on this file system; overlapping runs could send "
                           "it twice\r\n  sending file "),
                std::string::npos)
          << r.out;
      EXPECT_EQ(PostsOf(i), 1);
      EXPECT_TRUE(box_.DatedToday(FlagFile(i)));
    }
    EXPECT_EQ(Count(r.out, "done!"), 2) << r.out;
    EXPECT_EQ(Count(r.out, "is being sent by another run"), 0) << r.out;
  }
}

// hatchlet-check on such a file system: a finding, and the plan the run carries out.
TEST_F(ShimmedRunTest, CheckFindsAFileSystemWithoutLocks) {
  if (!CurrentProfile().native) GTEST_SKIP() << "the shim is preloaded into the program itself";
  std::vector<std::string> configs = WriteJobs(1, "");
  box_.Write(FlagFile(0), "");
  chmod(Flag(0).c_str(), 0660);
  box_.SetAgeDays(FlagFile(0), 1);
  RunResult checked = RunWithFault("lock=ENOLCK", configs, HATCHLET_CHECK_DYNAMIC_EXE);
  EXPECT_EQ(checked.exit_code, 1) << checked.out;
  EXPECT_NE(checked.out.find("warning      the flag file's file system gives no locks: a run "
                             "sends the job with a warning, and overlapping runs could send it "
                             "twice"),
            std::string::npos)
      << checked.out;
  EXPECT_NE(checked.out.find("a run would  send: sh "), std::string::npos) << checked.out;
  RunResult r = RunWithFault("lock=ENOLCK", configs);
  EXPECT_EQ(Count(r.out, "done!"), 1) << r.out;
}

// A full or failing disk after the send: the job went out and is not marked, which is a stop,
// never "done!"; with -k the run goes on and still ends with 255.
TEST_F(ShimmedRunTest, DateThatCannotBeSetAfterASendStops) {
  if (!CurrentProfile().native) GTEST_SKIP() << "the shim is preloaded into the program itself";
  for (bool keep_going : {false, true}) {
    SCOPED_TRACE(keep_going);
    unlink(box_.HostPath("posts.log").c_str());
    std::vector<std::string> configs = WriteJobs(2, "");
    for (int i = 0; i < 2; ++i) OldReadableFlag(i);
    std::vector<std::string> args = configs;
    if (keep_going) args.insert(args.begin(), "-k");
    RunResult r = RunWithFault("date=EIO", args);
    EXPECT_EQ(r.exit_code, 255) << r.out;
    EXPECT_EQ(Count(r.out, "done!"), 0) << r.out;
    std::string stop = "  creating flag " + Flag(0) + "\r\nFatal: Unable to date flag file " +
                       Flag(0) + ": the job was sent, and a later run will send it again\r\n\r\n";
    EXPECT_NE(r.out.find(stop), std::string::npos) << r.out;
    EXPECT_EQ(PostsOf(0), 1);
    EXPECT_EQ(PostsOf(1), keep_going ? 1 : 0);
    EXPECT_FALSE(box_.DatedToday(FlagFile(0)));
  }
}

// A mark that cannot be dated marks nothing: a stop, without its line, and no processor ran.
TEST_F(ShimmedRunTest, MarkThatCannotBeDatedStops) {
  if (!CurrentProfile().native) GTEST_SKIP() << "the shim is preloaded into the program itself";
  std::vector<std::string> configs = WriteJobs(2, "");
  for (int i = 0; i < 2; ++i) OldReadableFlag(i);
  std::vector<std::string> args = configs;
  args.insert(args.begin(), {"-k", "--mark-sent"});
  RunResult r = RunWithFault("date=EIO", args);
  EXPECT_EQ(r.exit_code, 255) << r.out;
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(r.out.find("Fatal: Unable to date flag file " + Flag(i) + "\r\n\r\n"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(box_.DatedToday(FlagFile(i)));
    EXPECT_EQ(PostsOf(i), 0);
  }
  EXPECT_EQ(Count(r.out, "marked as sent"), 0) << r.out;
}

#endif

// A flagname that names a data file by mistake: its bytes and its mode stay, every reader keeps
// it, and it is only dated.
TEST_F(LockFaultTest, DataFileNamedAsTheFlagKeepsItsBytesAndMode) {
  WriteJob("a.cfg", "notes.txt", "");
  box_.Write("notes.txt", "the sysop's notes\n");
  chmod(box_.HostPath("notes.txt").c_str(), 0644);
  box_.SetAgeDays("notes.txt", 1);
  RunResult r = box_.Run({"a.cfg"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Count(r.out, "done!"), 1) << r.out;
  EXPECT_EQ(box_.Read("notes.txt"), "the sysop's notes\n");
  struct stat st {};
  ASSERT_EQ(stat(box_.HostPath("notes.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_TRUE(box_.DatedToday("notes.txt"));
}

// A flag made for the lock under a umask that leaves the group reading (022) is never readable to
// those who may not write it, not even while its job is sent: its processor sees it 0600.
TEST_F(LockFaultTest, FlagMadeForTheLockIsNeverReadableToThoseWhoMayNotWriteIt) {
  box_.MakeDir("flags");
  box_.Write("a.cfg", Lines({"fileecho NEWFILES", "filename a.zip", "description Daily",
                             "runstring stat -c %a " + Flag(0) + " > " + box_.HostPath("mode"),
                             "flagname " + Flag(0), "when daily"}));
  mode_t old = umask(022);
  RunResult r = box_.Run({"a.cfg"});
  umask(old);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(box_.Read("mode"), "600\n");
  struct stat st {};
  ASSERT_EQ(stat(Flag(0).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace e2e
