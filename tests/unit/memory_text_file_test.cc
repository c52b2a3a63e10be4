// Text files and flag files when the system's file calls fail: the pending error takes the
// failure's number, every handle is released however the work ends, and a test file is never
// left behind where it could be avoided.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory_backend.h"
#include "platform/platform.h"
#include "test_text.h"

namespace hatchlet {
namespace {

namespace mem = memory_backend;
using mem::Call;

class MemoryTextFileTest : public testing::Test {
 protected:
  void SetUp() override {
    mem::Reset();
    ClearIoError();
  }
  void TearDown() override {
    EXPECT_EQ(mem::OpenHandles(), 0) << "a handle was left open";
    ClearIoError();
  }

  // An error that later operations must leave as it is.
  static void MakeErrorPending() {
    TextFile never_opened;
    never_opened.Close();
    ASSERT_EQ(IoError(), errors::kFileNotOpen);
  }
};

TEST_F(MemoryTextFileTest, FailedReadLeavesItsErrorPendingAndTheFileAtItsEnd) {
  struct Case {
    const char* name;
    void (*plan)();
    int32_t error;
  };
  const Case kCases[] = {
      {"unreadable mid-line", [] { mem::FailReadsFrom("t.txt", 7); }, errors::kDiskRead},
      // Reads of 4 bytes: the third one is the first within "two".
      {"a read refused", [] { mem::FailCall(Call::kRead, 3, errors::kAccessDenied); },
       errors::kAccessDenied},
      // A failure that the system gives no number for still counts as one.
      {"a read failing without a number", [] { mem::FailCall(Call::kRead, 3, 0); },
       errors::kDiskRead},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    mem::Put("t.txt", "one\r\ntwo\r\nthree\r\n");
    TextFile file;
    ASSERT_TRUE(OpenForReading(file, "t.txt"));
    file.SetBuffer(4);
    c.plan();
    EXPECT_EQ(Str(file.ReadLine()), "one");
    EXPECT_TRUE(IoOk());
    file.ReadLine();
    EXPECT_EQ(IoError(), c.error);
    int reads = mem::Calls(Call::kRead);
    EXPECT_TRUE(file.AtEnd());
    EXPECT_EQ(Str(file.ReadLine()), "");
    EXPECT_EQ(mem::Calls(Call::kRead), reads);
    EXPECT_EQ(IoError(), c.error);
    ClearIoError();
    file.Close();
  }
}

TEST_F(MemoryTextFileTest, CloseReleasesTheHandleWhileAnErrorIsPending) {
  mem::Put("r.txt", "line\r\n");
  TextFile reading;
  ASSERT_TRUE(OpenForReading(reading, "r.txt"));
  TextFile writing;
  ASSERT_TRUE(OpenForRewrite(writing, "w.txt"));
  writing.WriteLine("flushed");
  writing.Flush();
  writing.WriteLine("still buffered");
  ASSERT_EQ(mem::OpenHandles(), 2);

  MakeErrorPending();
  reading.Close();
  writing.Close();
  EXPECT_EQ(mem::OpenHandles(), 0);
  EXPECT_EQ(mem::Calls(Call::kClose), 2);
  EXPECT_EQ(IoError(), errors::kFileNotOpen);  // the first error stays
  // The pending error kept the buffered line from being written.
  EXPECT_EQ(mem::Get("w.txt"), "flushed\r\n");
  ClearIoError();
  // Both are closed now, for good.
  reading.Close();
  EXPECT_EQ(IoError(), errors::kFileNotOpen);
  ClearIoError();
  EXPECT_EQ(mem::Calls(Call::kClose), 2);
}

TEST_F(MemoryTextFileTest, FailedCloseSetsItsErrorAndStillReleasesTheFile) {
  TextFile file;
  ASSERT_TRUE(OpenForRewrite(file, "t.txt"));
  file.WriteLine("text");
  mem::FailCall(Call::kClose, 1, errors::kDiskWrite);
  file.Close();
  EXPECT_EQ(IoError(), errors::kDiskWrite);
  EXPECT_EQ(mem::Get("t.txt"), "text\r\n");  // written out before the close
  ClearIoError();
  file.Close();
  EXPECT_EQ(IoError(), errors::kFileNotOpen);
}

TEST_F(MemoryTextFileTest, DestructorReleasesAnOpenFileWithoutReporting) {
  mem::Put("t.txt", "line\r\n");
  {
    TextFile file;
    ASSERT_TRUE(OpenForReading(file, "t.txt"));
    mem::FailCall(Call::kClose, 1, errors::kInvalidHandle);
  }
  EXPECT_EQ(mem::OpenHandles(), 0);
  EXPECT_TRUE(IoOk());
}

TEST_F(MemoryTextFileTest, FailedWriteDropsItsBytesAndTheRestUntilTheErrorIsCleared) {
  const std::string long_text(200, 'x');  // more than the 128-byte buffer
  struct Case {
    const char* name;
    int failing_write;
    std::string written;  // before the error is cleared
  };
  const Case kCases[] = {
      // The buffer fills within the long text: its first 128 bytes fail, the rest is dropped.
      {"write within a text", 2, "first\r\n"},
      // The flush of the long text's last 72 bytes and its line end fails.
      {"write of a flush", 3, "first\r\n" + long_text.substr(0, 128)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    TextFile file;
    ASSERT_TRUE(OpenForRewrite(file, "t.txt"));
    file.WriteLine("first");
    file.Flush();
    mem::FailCall(Call::kWrite, c.failing_write - mem::Calls(Call::kWrite), errors::kDiskWrite);
    file.WriteLine(Short(long_text));
    file.Flush();
    EXPECT_EQ(IoError(), errors::kDiskWrite);
    file.WriteLine("dropped");
    file.Flush();
    EXPECT_EQ(mem::Get("t.txt"), c.written);
    // What failed is gone for good; what comes after the error is cleared is written.
    ClearIoError();
    file.WriteLine("last");
    file.Close();
    EXPECT_TRUE(IoOk());
    EXPECT_EQ(mem::Get("t.txt"), c.written + "last\r\n");
  }
}

TEST_F(MemoryTextFileTest, FailedAppendSetUpClosesTheFileAndLeavesNoErrorPending) {
  struct Case {
    Call call;
    const char* name;
    std::string left;  // the file's bytes afterwards
  };
  const Case kCases[] = {
      {Call::kLength, "length", "text\r\n\x1A"},
      {Call::kReadAt, "read of the tail", "text\r\n\x1A"},
      {Call::kTruncate, "cut at the end-of-file byte", "text\r\n\x1A"},
      {Call::kSeekToEnd, "seek to the end", "text\r\n"},  // cut already
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    mem::Put("t.txt", "text\r\n\x1A");
    mem::FailCall(c.call, 1, errors::kAccessDenied);
    MakeErrorPending();
    TextFile file;
    EXPECT_FALSE(OpenForAppend(file, "t.txt"));
    EXPECT_TRUE(IoOk());
    EXPECT_EQ(mem::OpenHandles(), 0);
    EXPECT_EQ(mem::Get("t.txt"), c.left);
    // It stayed closed.
    file.WriteLine("x");
    EXPECT_EQ(IoError(), errors::kFileNotOpen);
    ClearIoError();
  }
}

TEST_F(MemoryTextFileTest, FlagFileThatCannotBeDatedOrClosedIsNotMade) {
  const PackedFileTime when = PackFileTime(DateParts{2026, 12, 24, 23, 59, 58});
  struct Case {
    Call call;
    const char* name;
    bool left;  // an empty file stays behind
  };
  const Case kCases[] = {
      {Call::kOpen, "open", false},
      {Call::kSetDate, "dating", true},
      {Call::kClose, "close", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    mem::FailCall(c.call, 1, errors::kAccessDenied);
    MakeErrorPending();
    EXPECT_FALSE(CreateEmptyFile("job.flg", when));
    EXPECT_TRUE(IoOk());
    EXPECT_EQ(mem::OpenHandles(), 0);
    EXPECT_EQ(mem::Exists("job.flg"), c.left);
  }
}

}  // namespace
}  // namespace hatchlet
