// The host's job lock: an open-file-description write lock on the flag file itself. Another run
// holding it skips the job at once; a reader's read lock leaves the job for a later run, and
// holds nothing of it; the processor is handed the lock, which goes explicitly once the job is
// done.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "scratch_dir.h"
#include "test_text.h"

namespace hatchlet {
namespace {

// Another process that does something to the flag file, says so, and keeps what it holds until
// it is killed.
class OtherProcess {
 public:
  explicit OtherProcess(const std::function<bool()>& take) {
    if (pipe(answer_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(answer_[0]);
      char took = take() ? 'y' : 'n';
      if (write(answer_[1], &took, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(answer_[1]);
    char c = 0;
    took_ = read(answer_[0], &c, 1) == 1 && c == 'y';
    close(answer_[0]);
  }
  ~OtherProcess() { Kill(); }
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;

  bool took() const { return took_; }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  int answer_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool took_ = false;
};

bool LockWith(const char* name, int open_mode, int command, short type) {
  int fd = open(name, open_mode);
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return fd >= 0 && fcntl(fd, command, &lock) == 0;
}

class FlagLockTest : public ScratchDirTest {
 protected:
  void TearDown() override {
    ReleaseHeldFlag();
    ScratchDirTest::TearDown();
  }
};

TEST_F(FlagLockTest, AnotherRunSkipsTheJobAndAReadersLockLeavesIt) {
  struct Case {
    const char* name;
    std::function<bool()> take;
    FlagHold hold;
  };
  const Case kCases[] = {
      {"another run", [] { return HoldFlagFile("job.flg") == FlagHold::kHeld; },
       FlagHold::kHeldByRun},
      {"a reader's read lock", [] { return LockWith("job.flg", O_RDONLY, F_OFD_SETLK, F_RDLCK); },
       FlagHold::kByReader},
      {"a reader's classic read lock",
       [] { return LockWith("job.flg", O_RDONLY, F_SETLK, F_RDLCK); }, FlagHold::kByReader},
      {"a reader's flock", [] { return flock(open("job.flg", O_RDONLY), LOCK_SH) == 0; },
       FlagHold::kHeld},
      {"a writer without a lock", [] { return open("job.flg", O_WRONLY) >= 0; }, FlagHold::kHeld},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Put("job.flg", "");
    OtherProcess other(c.take);
    ASSERT_TRUE(other.took());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HoldFlagFile("job.flg"), c.hold);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    ReleaseHeldFlag();
    EXPECT_EQ(Get("job.flg"), "");
    other.Kill();
    // Once the other process is gone, so is whatever it held.
    EXPECT_EQ(HoldFlagFile("job.flg"), FlagHold::kHeld);
    ReleaseHeldFlag();
  }
}

// A run killed while it held a flag it made leaves the flag dated as never sent, and no lock.
TEST_F(FlagLockTest, FlagMadeByAKilledRunIsLeftNeverSent) {
  OtherProcess killed([] { return HoldFlagFile("job.flg") == FlagHold::kHeld; });
  ASSERT_TRUE(killed.took());
  killed.Kill();
  ASSERT_EQ(HoldFlagFile("job.flg"), FlagHold::kHeld);
  ExpectSameParts(UnpackFileTime(HeldFlagDate()), DateParts{1980, 1, 1, 0, 0, 0});
}

// The processor, and what it starts, has the held flag open, so that a processor whose run was
// killed still holds the job; once the job is done the lock goes, though what the processor left
// behind has the file open still.
TEST_F(FlagLockTest, ProcessorIsHandedTheLockWhichGoesWhenTheJobIsDone) {
  ASSERT_EQ(HoldFlagFile("job.flg"), FlagHold::kHeld);
  ProcessorEnd end = RunCommandInterpreter(
      "for f in /proc/$$/fd/*; do [ \"$f\" -ef job.flg ] && "
      "{ sleep 30 >/dev/null 2>&1 & echo $! > left.pid; exit 0; }; done; exit 1");
  ASSERT_EQ(end.exit_code, 0) << "the processor was not handed the flag file";
  std::string left = Get("left.pid");
  ASSERT_EQ(DateHeldFlag(PackFileTime(DateParts{2026, 12, 24, 12, 0, 0})), FlagDating::kDated);
  OtherProcess next_run([] { return HoldFlagFile("job.flg") == FlagHold::kHeld; });
  EXPECT_TRUE(next_run.took()) << "a process the processor left behind holds the job";
  kill(std::stoi(left), SIGKILL);
}

TEST_F(FlagLockTest, NewFlagIsReadAndWrittenByItsOwnerAndGroupAsTheUmaskAllowsBoth) {
  struct Case {
    mode_t umask;
    mode_t mode;
  };
  // A group that the umask lets read but not write gets neither: its read lock would hold the
  // job back.
  const Case kCases[] = {{0, 0660}, {002, 0660}, {022, 0600}, {027, 0600}, {077, 0600}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.umask);
    mode_t old = umask(c.umask);
    FlagHold hold = HoldFlagFile("job.flg");
    umask(old);
    ASSERT_EQ(hold, FlagHold::kHeld);
    struct stat st {};
    ASSERT_EQ(stat("job.flg", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    ReleaseHeldFlag();
    EXPECT_FALSE(Exists("job.flg"));
  }
}

// Those who may read the flag but not write it could hold the job back with a read lock: dating
// an empty flag takes their right away, and only theirs. A file with bytes was named as the flag
// by mistake: it keeps its mode, and every reader keeps it.
TEST_F(FlagLockTest, DatingTakesAwayTheRightsOfReadersWhoMayNotWriteFromAnEmptyFlag) {
  struct Case {
    mode_t before;
    mode_t after;
    const char* bytes = "";
  };
  const Case kCases[] = {{0644, 0600}, {0664, 0660},           {0640, 0600},
                         {0604, 0600}, {0660, 0660},           {0666, 0666},
                         {0600, 0600}, {0644, 0644, "data\n"}, {0640, 0640, "x"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.before);
    SCOPED_TRACE(c.bytes);
    Put("job.flg", c.bytes);
    ASSERT_EQ(chmod("job.flg", c.before), 0);
    ASSERT_EQ(HoldFlagFile("job.flg"), FlagHold::kHeld);
    ASSERT_EQ(DateHeldFlag(PackFileTime(DateParts{2026, 12, 24, 12, 0, 0})), FlagDating::kDated);
    struct stat st {};
    ASSERT_EQ(stat("job.flg", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.after);
    EXPECT_EQ(Get("job.flg"), c.bytes);
  }
}

// A file that took the place of the one this run made is someone else's: it stays.
TEST_F(FlagLockTest, LettingGoRemovesOnlyTheFileThisRunMade) {
  ASSERT_EQ(HoldFlagFile("job.flg"), FlagHold::kHeld);
  Put("other", "another run's");
  ASSERT_EQ(rename("other", "job.flg"), 0);
  ReleaseHeldFlag();
  EXPECT_EQ(Get("job.flg"), "another run's");
}

}  // namespace
}  // namespace hatchlet
