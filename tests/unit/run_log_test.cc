// One line of the run's log taken into a config's last result: the run's forms, and the lines
// that are another config's or no run's, which leave it as it was.
#include <gtest/gtest.h>

#include <string>

#include "check/check.h"
#include "test_text.h"

namespace hatchlet {
namespace {

constexpr char kConfig[] = "/SPOOL/JOBS/A.CFG";

struct LogCase {
  const char* name;
  std::string line;  // after the stamp and the config
  bool taken;
  LogResult::Kind kind;
  const char* text;
};

TEST(RunLogTest, LinesOfTheRunsForms) {
  const LogCase cases[] = {
      {"sent", "sent /SPOOL/FILES/A.ZIP to NEWFILES in 0.1 s", true, LogResult::kSent, "sent"},
      {"marked", "marked as sent", true, LogResult::kSent, "marked as sent"},
      {"exit code", "failed: fileecho processor returned error (exit code 3) in 1.5 s", true,
       LogResult::kFailed, "failed (exit code 3)"},
      {"signal", "failed: fileecho processor returned error (signal KILL) in 0.5 s", true,
       LogResult::kFailed, "failed (signal KILL)"},
      {"timeout", "failed: ran longer than 5 minutes (stopped after 5 minutes) in 300.0 s", true,
       LogResult::kFailed, "failed (stopped after 5 minutes)"},
      {"fatal without a processor", "failed: filename not defined", true, LogResult::kFailed,
       "failed"},
      {"bracket of the fatal text", "failed: Unable to open (x) in 0.1 s", true, LogResult::kFailed,
       "failed"},
      {"control bytes in the bracket", "failed: x (signal \x1b[2J) in 0.1 s", true,
       LogResult::kFailed, "failed (signal ^[[2J)"},
      {"left", "left: /SPOOL/A.FLG is locked by a process that is not a run", true,
       LogResult::kLeft, "left"},
      {"held", "held by another run", true, LogResult::kNone, ""},
      {"held and more", "held by another run!", false, LogResult::kNone, ""},
      {"unknown result", "exploded", false, LogResult::kNone, ""},
      {"no blank after the config", "", false, LogResult::kNone, ""},
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line = std::string("2027-01-03 10:30:59 ") + kConfig + " " + c.line;
    if (c.line.empty()) line.pop_back();
    LogResult result;
    EXPECT_EQ(TakeLogLine(reinterpret_cast<const uint8_t*>(line.data()),
                          static_cast<int>(line.size()), Short(kConfig), result),
              c.taken);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(Str(result.text), c.text);
    if (c.kind != LogResult::kNone) {
      EXPECT_EQ(Str(result.when), "2027-01-03 10:30");
    }
  }
}

// Another config's line, one whose name only starts with this config's, or one without a whole
// stamp, is not this config's.
TEST(RunLogTest, LinesOfOtherConfigsAndBrokenStamps) {
  for (const std::string line :
       {"2027-01-03 10:30:59 /SPOOL/JOBS/B.CFG marked as sent",
        "2027-01-03 10:30:59 /SPOOL/JOBS/A.CFG.OLD marked as sent",
        "2027-01-03 10:30:59 /spool/jobs/a.cfg marked as sent",
        "2027-01-03 10:30 /SPOOL/JOBS/A.CFG marked as sent",
        "2027-01-03T10:30:59 /SPOOL/JOBS/A.CFG marked as sent", "2027-01-03 10:30:59 "}) {
    LogResult result;
    EXPECT_FALSE(TakeLogLine(reinterpret_cast<const uint8_t*>(line.data()),
                             static_cast<int>(line.size()), Short(kConfig), result))
        << line;
    EXPECT_EQ(result.kind, LogResult::kNone) << line;
  }
}

// Failures count from the last send or mark; a left job and a held one neither count nor reset.
TEST(RunLogTest, FailuresSinceTheLastSend) {
  LogResult result;
  int32_t after[] = {1, 0, 1, 1, 1, 2, 0};
  const char* lines[] = {"failed: x (exit code 1) in 0.1 s",
                         "sent F to E in 0.1 s",
                         "failed: x (exit code 1) in 0.1 s",
                         "left: x",
                         "held by another run",
                         "failed: y",
                         "marked as sent"};
  for (int i = 0; i < 7; ++i) {
    std::string line = std::string("2027-01-03 10:30:59 ") + kConfig + " " + lines[i];
    TakeLogLine(reinterpret_cast<const uint8_t*>(line.data()), static_cast<int>(line.size()),
                Short(kConfig), result);
    EXPECT_EQ(result.failures, after[i]) << lines[i];
  }
}

}  // namespace
}  // namespace hatchlet
