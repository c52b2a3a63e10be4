// What the Linux backend shares with the stand-ins: errno values as DOS error numbers,
// and local time that a signal handler can read.
#include <errno.h>
#include <time.h>

#include <gtest/gtest.h>

#include "platform/linux/errno_errors.h"
#include "platform/linux/local_time.h"

namespace hatchlet::lnx {
namespace {

TEST(HostErrnoTest, ErrnoBecomesTheClosestDosErrorNumber) {
  namespace dos = errors;
  constexpr int32_t kFallback = 999;
  struct Row {
    int e;
    int32_t error;
  } rows[] = {
      {ENOENT, dos::kFileNotFound},
      {ENOTDIR, dos::kPathNotFound},
      {ELOOP, dos::kPathNotFound},
      {ENAMETOOLONG, dos::kNameTooLong},
      {EMFILE, dos::kTooManyOpenFiles},
      {ENFILE, dos::kTooManyOpenFiles},
      {EACCES, dos::kAccessDenied},
      {EPERM, dos::kAccessDenied},
      {EROFS, dos::kAccessDenied},
      {EISDIR, dos::kAccessDenied},
      {ETXTBSY, dos::kAccessDenied},
      {EBADF, dos::kInvalidHandle},
      {EEXIST, dos::kFileExists},
      {ENOMEM, dos::kNotEnoughMemory},
      {ENOSPC, dos::kDiskFull},
      {EDQUOT, dos::kDiskFull},
      {ENOEXEC, dos::kBadExeFormat},
      {EIO, kFallback},
      {0, kFallback},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DosErrorOfErrno(row.e, kFallback), row.error) << "errno " << row.e;
  }
}

void ExpectSame(const LocalTime& got, const LocalTime& want) {
  EXPECT_EQ(got.year, want.year);
  EXPECT_EQ(got.month, want.month);
  EXPECT_EQ(got.day, want.day);
  EXPECT_EQ(got.weekday, want.weekday);
  EXPECT_EQ(got.hour, want.hour);
  EXPECT_EQ(got.minute, want.minute);
  EXPECT_EQ(got.second, want.second);
}

// The signal-safe reading does the calendar's arithmetic itself: days before 1970, leap days and
// the weekdays around them, and offsets that move the date.
TEST(HostLocalTimeTest, AnOffsetFromUtcGivesTheCalendarsDateAndTime) {
  struct Row {
    time_t t;
    long offset;
    LocalTime local;
  } rows[] = {
      {0, 0, {1970, 1, 1, 4, 0, 0, 0, 0}},
      {-1, 0, {1969, 12, 31, 3, 23, 59, 59, 0}},
      {-86400 * 365, 0, {1969, 1, 1, 3, 0, 0, 0, 0}},
      {951782400, 3600, {2000, 2, 29, 2, 1, 0, 0, 0}},
      {951782400, -3600, {2000, 2, 28, 1, 23, 0, 0, 0}},
      {4107542400, 0, {2100, 3, 1, 1, 0, 0, 0, 0}},  // 2100 has no leap day
      {4354819199, 0, {2107, 12, 31, 6, 23, 59, 59, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<long long>(row.t));
    ExpectSame(LocalTimeAtOffset(row.t, row.offset), row.local);
  }
}

TEST(HostLocalTimeTest, ASignalHandlerReadsTheTimeByTheOffsetSeenLast) {
  time_t now = time(nullptr);
  LocalTime host = LocalTimeOf(now, false);
  ExpectSame(LocalTimeOf(now, true), host);
}

// Noon, which no change of the clocks makes ambiguous.
TEST(HostLocalTimeTest, ALocalDateAndTimeNamesTheMomentThatShowsIt) {
  for (LocalTime local :
       {LocalTime{2023, 1, 15, 0, 12, 0, 0, 0}, LocalTime{2023, 7, 15, 6, 12, 30, 58, 0},
        LocalTime{2107, 12, 31, 6, 12, 0, 0, 0}}) {
    time_t t = 0;
    ASSERT_TRUE(TimeOfLocal(local, t));
    ExpectSame(LocalTimeOf(t, false), local);
  }
}

}  // namespace
}  // namespace hatchlet::lnx
