// The exit report over a clock and an error copy that the test controls: the time stamp's shape
// at any moment, the error number's padding, and writes to the error copy that fail within one
// of its groups.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diag/diag.h"
#include "memory_backend.h"
#include "platform/platform.h"
#include "test_text.h"
#include "text/text.h"

namespace hatchlet {
namespace {

namespace mem = memory_backend;
using mem::Call;

TEST(DateTimeTextTest, EveryFieldHasTwoDigitsAtAnyMoment) {
  struct Case {
    DateParts now;
    const char* text;
  };
  const Case kCases[] = {
      {{2024, 3, 5, 7, 8, 9}, "05 Mar 24 07:08:09"},
      {{2009, 1, 1, 0, 0, 0}, "01 Jan 09 00:00:00"},
      {{2000, 9, 9, 9, 9, 9}, "09 Sep 00 09:09:09"},
      {{2010, 10, 10, 10, 10, 10}, "10 Oct 10 10:10:10"},
      {{1999, 12, 31, 23, 59, 59}, "31 Dec 99 23:59:59"},
  };
  for (const Case& c : kCases) {
    mem::SetClock(c.now);
    EXPECT_EQ(Str(DateTimeText()), c.text);
  }
  mem::Reset();
}

const char kCopy[] = "M:\\_error!_.zq$";

class ErrorCopyTest : public testing::Test {
 protected:
  void SetUp() override { Fresh(216); }
  void TearDown() override {
    EXPECT_EQ(mem::OpenHandles(), 0) << "the error copy was left open";
    ExitCode = 0;
    FailureAddress = 0;
    ClearIoError();
  }

  // No files, and a failure with that code about to be reported.
  static void Fresh(int32_t code) {
    static const ShortStr kFirstName = ErrorCopyName;  // the program's own, before any report
    mem::Reset();
    ClearIoError();
    ErrorCopyName = kFirstName;
    ErrorCopyEnabled = true;
    ExitCode = code;
    FailureAddress = 0x0040ABCD;
  }
};

TEST_F(ErrorCopyTest, ErrorNumberHasAtLeastThreeDigits) {
  struct Case {
    int32_t code;
    const char* line;
  };
  const Case kCases[] = {
      {2, "Error number 002 at 0040ABCD"},
      {15, "Error number 015 at 0040ABCD"},
      {216, "Error number 216 at 0040ABCD"},
      {1000, "Error number 1000 at 0040ABCD"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    Fresh(c.code);
    ExitReport();
    std::string console = mem::ConsoleText();
    EXPECT_EQ(console.substr(0, console.find("\r\n")), c.line);
    EXPECT_NE(mem::Get(kCopy).find(" -----\r\n" + std::string(c.line) + "\r\n"), std::string::npos)
        << mem::Get(kCopy);
  }
}

TEST_F(ErrorCopyTest, ReportIsShownAndAppendedAfterAnEndOfFileByte) {
  mem::Put(kCopy, "an earlier entry\r\n\x1A");
  mem::SetSourcePosition("DRIVER.CC", 42);
  ExitReport();
  EXPECT_EQ(mem::ConsoleText(),
            "Error number 216 in DRIVER.CC, line 42\r\n"
            "CRITICAL ERROR: General Protection fault.\r\n"
            "\r\n"
            "Error info was also copied into file M:\\_error!_.zq$\r\n");
  EXPECT_EQ(mem::Get(kCopy),
            "an earlier entry\r\n"
            "----- 05 Mar 24 07:08:09 -----\r\n"
            "Error number 216 in DRIVER.CC, line 42\r\n"
            "CRITICAL ERROR: General Protection fault.\r\n"
            "-----\r\n");
  EXPECT_EQ(FailureAddress, 0u);  // reported once
}

// Each group of the error copy is written out before the next begins: a write that fails shows
// as one warning at its own group, and the next group is written all the same.
TEST_F(ErrorCopyTest, WriteThatFailsWarnsWithinItsGroup) {
  const std::string earlier = "an earlier entry\r\n";
  const std::string stamp = "----- 05 Mar 24 07:08:09 -----\r\n";
  // A source file name that takes the first group past the copy's buffer of 128 bytes.
  const std::string source(90, 'S');
  const std::string location = "Error number 216 in " + source + ", line 7\r\n";
  const std::string first = stamp + location;
  const std::string second = "CRITICAL ERROR: General Protection fault.\r\n-----\r\n";
  const std::string warning = "Warning: Unable to write into file M:\\_error!_.zq$\r\n";
  const std::string class_line = "CRITICAL ERROR: General Protection fault.\r\n";
  const std::string copied = "\r\nError info was also copied into file M:\\_error!_.zq$\r\n";
  struct Case {
    const char* name;
    std::vector<int> failing_writes;
    std::string console;
    std::string copy;
  };
  const Case kCases[] = {
      {"the first group, as its buffer fills",
       {1},
       location + warning + class_line + copied,
       earlier + second},
      {"the first group, at its flush",
       {2},
       location + warning + class_line + copied,
       earlier + first.substr(0, 128) + second},
      {"the second group", {3}, location + class_line + warning + copied, earlier + first},
      {"both groups", {1, 2}, location + warning + class_line + warning + copied, earlier},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh(216);
    mem::Put(kCopy, earlier);
    mem::SetSourcePosition(source, 7);
    // Writes in turn: the first 128 bytes of the first group, the rest of it at its flush, the
    // second group at its flush; a write that fails is counted too.
    for (int nth : c.failing_writes) mem::FailCall(Call::kWrite, nth, errors::kDiskWrite);
    ExitReport();
    EXPECT_EQ(mem::ConsoleText(), c.console);
    EXPECT_EQ(mem::Get(kCopy), c.copy);
    EXPECT_EQ(mem::OpenHandles(), 0);
  }
}

}  // namespace
}  // namespace hatchlet
