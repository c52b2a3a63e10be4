// Midnight: one moment decides a job, so a processor that runs into the next day leaves that
// day's send to it. The program's local time is moved close to midnight with TZ.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "harness.h"
#include "host_runs.h"

namespace e2e {
namespace {

// A TZ value under which local time is `seconds_before` seconds before midnight now, and the
// UTC time of that midnight.
std::string TzBeforeMidnight(int seconds_before, time_t& midnight) {
  time_t now = time(nullptr);
  long utc_of_day = static_cast<long>(now % 86400);
  long wanted = 86400 - seconds_before;
  long west = ((utc_of_day - wanted) % 86400 + 86400) % 86400;  // local = UTC - west
  if (west > 43200) west -= 86400;
  midnight = now + seconds_before;
  char tz[32];
  long a = west < 0 ? -west : west;
  std::snprintf(tz, sizeof tz, "TZ=HAT%c%02ld:%02ld:%02ld", west < 0 ? '-' : '+', a / 3600,
                a / 60 % 60, a % 60);
  return tz;
}

using MidnightTest = HostRunTest;

TEST_F(MidnightTest, ProcessorRunningIntoTheNextDayLeavesThatDaysSend) {
  time_t midnight = 0;
  std::string tz = TzBeforeMidnight(3, midnight);
  WriteJob("a.cfg", "a.flg", "sleep 5\n");
  RunResult before = box_.Run({.args = {"a.cfg"}, .env = {tz}});
  ASSERT_EQ(before.exit_code, 0) << before.out;
  ASSERT_GT(time(nullptr), midnight) << "the processor ended before midnight";
  struct stat st {};
  ASSERT_EQ(stat(box_.HostPath("a.flg").c_str(), &st), 0);
  EXPECT_LT(st.st_mtime, midnight) << "the flag is dated after the moment that decided the job";
  RunResult after = box_.Run({.args = {"a.cfg"}, .env = {tz}});
  EXPECT_EQ(Count(after.out, "done!"), 1) << "the new day's send was lost:\n" << after.out;
  EXPECT_EQ(ProcessorRuns(), 2);
}

}  // namespace
}  // namespace e2e
