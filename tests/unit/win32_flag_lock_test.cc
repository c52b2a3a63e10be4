// The W32 job lock: LockFileEx on the flag file itself. Another run's exclusive lock skips the
// job at once; a reader's shared lock never holds it back. Locks belong to handles, so a handle
// of this test stands in for the other process.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "scratch_dir.h"
#include "test_text.h"

namespace hatchlet {
namespace {

// A handle of another process, opened as its kind opens the flag and locked as it locks it.
class OtherHandle {
 public:
  OtherHandle(const char* name, DWORD access, DWORD lock_flags) {
    file_ = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    OVERLAPPED from_start = {};
    took_ =
        file_ != INVALID_HANDLE_VALUE && LockFileEx(file_, lock_flags | LOCKFILE_FAIL_IMMEDIATELY,
                                                    0, MAXDWORD, MAXDWORD, &from_start);
  }
  ~OtherHandle() { End(); }
  OtherHandle(const OtherHandle&) = delete;
  OtherHandle& operator=(const OtherHandle&) = delete;

  bool took() const { return took_; }
  void End() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool took_ = false;
};

class Win32FlagLockTest : public ScratchDirTest {
 protected:
  void TearDown() override {
    ReleaseHeldFlag();
    ScratchDirTest::TearDown();
  }
};

TEST_F(Win32FlagLockTest, AnotherRunSkipsTheJobAndAReadersLockLeavesIt) {
  struct Case {
    const char* name;
    DWORD access;
    DWORD lock_flags;
    FlagHold hold;
  };
  const Case kCases[] = {
      {"another run's exclusive lock", GENERIC_WRITE, LOCKFILE_EXCLUSIVE_LOCK,
       FlagHold::kHeldByRun},
      {"a reader's shared lock", GENERIC_READ, 0, FlagHold::kByReader},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Put("job.flg", "");
    OtherHandle other("job.flg", c.access, c.lock_flags);
    ASSERT_TRUE(other.took());
    DWORD start = GetTickCount();
    EXPECT_EQ(HoldFlagFile("job.flg"), c.hold);
    EXPECT_LT(GetTickCount() - start, 1000u);
    ReleaseHeldFlag();
    other.End();
    EXPECT_EQ(HoldFlagFile("job.flg"), FlagHold::kHeld);
    ReleaseHeldFlag();
    EXPECT_EQ(Get("job.flg"), "");
  }
}

// A program that holds the flag open and shares no writing (a backup tool, an editor) holds the
// job back for as long as it has it open; nothing of the file changes meanwhile.
TEST_F(Win32FlagLockTest, FlagOpenInAnotherProgramWithoutWriteSharingLeavesTheJob) {
  Put("job.flg", "");
  HANDLE other = CreateFileA("job.flg", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(HoldFlagFile("job.flg"), FlagHold::kInUse);
  EXPECT_EQ(DateHeldFlag(PackFileTime(DateParts{2024, 1, 2, 3, 4, 6})), FlagDating::kFailed);
  CloseHandle(other);
  EXPECT_EQ(HoldFlagFile("job.flg"), FlagHold::kHeld);
  ReleaseHeldFlag();
  EXPECT_EQ(Listing(), "job.flg;");
}

TEST_F(Win32FlagLockTest, HeldFlagIsLockedUntilDatedOrLetGo) {
  ASSERT_EQ(HoldFlagFile("a.flg"), FlagHold::kHeld);
  {
    OtherHandle other("a.flg", GENERIC_WRITE, LOCKFILE_EXCLUSIVE_LOCK);
    EXPECT_FALSE(other.took());
  }
  ASSERT_EQ(DateHeldFlag(PackFileTime(DateParts{2024, 1, 2, 3, 4, 6})), FlagDating::kDated);
  OtherHandle after("a.flg", GENERIC_WRITE, LOCKFILE_EXCLUSIVE_LOCK);
  EXPECT_TRUE(after.took());
}

// A made flag goes through its own handle: another run that has it open finds it gone, not
// some other file under its name.
TEST_F(Win32FlagLockTest, MadeFlagThatIsLetGoIsRemoved) {
  ASSERT_EQ(HoldFlagFile("a.flg"), FlagHold::kHeld);
  OtherHandle other("a.flg", GENERIC_WRITE, 0);
  ReleaseHeldFlag();
  other.End();
  EXPECT_EQ(Listing(), "");
}

}  // namespace
}  // namespace hatchlet
