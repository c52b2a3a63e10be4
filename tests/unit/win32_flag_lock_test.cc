// The W32 job lock: a named mutex that another run holds in its own thread. Mutexes belong to
// threads, so a thread of this test stands in for the other run.
#include <windows.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "scratch_dir.h"
#include "test_text.h"

namespace hatchlet {
namespace {

std::string MutexName(const std::string& full_flag_path) {
  return "Global\\" + Str(backend::JobLockName("hatchlet-job-", Short(full_flag_path), true));
}

// Another run: takes the job's mutex in a thread of its own and holds it until released, or
// ends without releasing it.
class OtherRun {
 public:
  explicit OtherRun(const std::string& full_flag_path, bool release = true)
      : held_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        thread_([this, name = MutexName(full_flag_path), release] {
          HANDLE h = CreateMutexA(nullptr, FALSE, name.c_str());
          took_ = h != nullptr && WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
          SetEvent(held_);
          WaitForSingleObject(done_, INFINITE);
          if (took_ && release) ReleaseMutex(h);
          if (h != nullptr) CloseHandle(h);
        }) {
    WaitForSingleObject(held_, INFINITE);
  }
  ~OtherRun() { End(); }

  bool Took() const { return took_; }
  void End() {
    if (!thread_.joinable()) return;
    SetEvent(done_);
    thread_.join();
    CloseHandle(held_);
    CloseHandle(done_);
  }

 private:
  HANDLE held_;
  HANDLE done_;
  bool took_ = false;
  std::thread thread_;
};

// Whether another run could take the job's lock now.
bool FreeForOthers(const std::string& full_flag_path) {
  OtherRun other(full_flag_path);
  return other.Took();
}

class Win32JobLockTest : public ScratchDirTest {
 protected:
  void TearDown() override {
    UnlockJob();
    ScratchDirTest::TearDown();
  }
};

TEST_F(Win32JobLockTest, HeldUntilUnlockedAndNeverWaitedFor) {
  const std::string path = "C:\\flags\\a.flg";
  ASSERT_TRUE(LockJob(Short(path)));
  EXPECT_FALSE(FreeForOthers(path));
  EXPECT_TRUE(FreeForOthers("C:\\flags\\b.flg"));
  UnlockJob();
  EXPECT_TRUE(FreeForOthers(path));
  UnlockJob();  // once more does nothing
}

TEST_F(Win32JobLockTest, AnotherRunsLockIsSeenInAnyLetterCase) {
  OtherRun other("C:\\Flags\\A.flg");
  ASSERT_TRUE(other.Took());
  DWORD start = GetTickCount();
  EXPECT_FALSE(LockJob("C:\\Flags\\A.flg"));
  EXPECT_FALSE(LockJob("c:\\FLAGS\\a.FLG"));
  EXPECT_LT(GetTickCount() - start, 1000u);
  EXPECT_TRUE(LockJob("C:\\Flags\\B.flg"));
  other.End();
  EXPECT_TRUE(LockJob("C:\\Flags\\A.flg"));
}

TEST_F(Win32JobLockTest, LockingTheNextJobReleasesTheLastOne) {
  ASSERT_TRUE(LockJob("C:\\flags\\a.flg"));
  ASSERT_TRUE(LockJob("C:\\flags\\b.flg"));
  EXPECT_TRUE(FreeForOthers("C:\\flags\\a.flg"));
  EXPECT_FALSE(FreeForOthers("C:\\flags\\b.flg"));
}

TEST_F(Win32JobLockTest, LockOfARunThatEndedWithoutReleasingItIsTaken) {
  const std::string path = "C:\\flags\\a.flg";
  OtherRun crashed(path, /*release=*/false);
  ASSERT_TRUE(crashed.Took());
  // A third run that has the mutex open keeps it in being, abandoned.
  HANDLE third = OpenMutexA(SYNCHRONIZE, FALSE, MutexName(path).c_str());
  ASSERT_NE(third, nullptr);
  crashed.End();
  EXPECT_TRUE(LockJob(Short(path)));
  EXPECT_FALSE(FreeForOthers(path));
  UnlockJob();
  EXPECT_TRUE(FreeForOthers(path));
  CloseHandle(third);
}

// Another user's mutex cannot be opened at all; this one's DACL lets nobody in.
TEST_F(Win32JobLockTest, MutexThatMayNotBeOpenedIsHeldElsewhere) {
  SECURITY_DESCRIPTOR descriptor;
  ACL empty;
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(InitializeAcl(&empty, sizeof empty, ACL_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, &empty, FALSE));
  SECURITY_ATTRIBUTES guarded = {sizeof guarded, &descriptor, FALSE};
  const std::string path = "C:\\flags\\guarded.flg";
  HANDLE h = CreateMutexA(&guarded, FALSE, MutexName(path).c_str());
  ASSERT_NE(h, nullptr);
  HANDLE opened = CreateMutexA(nullptr, FALSE, MutexName(path).c_str());
  if (opened != nullptr) {
    CloseHandle(opened);
    CloseHandle(h);
    GTEST_SKIP() << "this system lets the mutex be opened";
  }
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(LockJob(Short(path)));
  CloseHandle(h);
}

// A name that some other kind of object holds gives no lock at all; the job goes on.
TEST_F(Win32JobLockTest, NameHeldByAnotherKindOfObjectGivesNoLockButGoesOn) {
  const std::string path = "C:\\flags\\event.flg";
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, MutexName(path).c_str());
  ASSERT_NE(event, nullptr);
  EXPECT_TRUE(LockJob(Short(path)));
  CloseHandle(event);
}

TEST_F(Win32JobLockTest, NoFileIsMadeOrTouched) {
  Put("a.flg", "x");
  Put("a.flg.lock", "y");
  std::string full = made_ + "\\a.flg";
  ASSERT_TRUE(LockJob(Short(full)));
  EXPECT_TRUE(LockJob("Q:\\no\\such\\dir\\a.flg"));
  UnlockJob();
  EXPECT_EQ(Listing(), "a.flg;a.flg.lock;");
  EXPECT_EQ(Get("a.flg"), "x");
  EXPECT_EQ(Get("a.flg.lock"), "y");
}

}  // namespace
}  // namespace hatchlet
