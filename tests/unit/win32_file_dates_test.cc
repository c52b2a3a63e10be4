// File dates in local time across daylight-saving changes. The conversions take an explicit zone
// here, so that the rows hold in whatever zone the tests run.
#include <windows.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/win32/local_time.h"
#include "scratch_dir.h"

namespace hatchlet {
namespace {

struct Moment {
  WORD year, month, day, hour, minute, second;
};

SYSTEMTIME ToSystemTime(const Moment& m) {
  SYSTEMTIME t = {};
  t.wYear = m.year;
  t.wMonth = m.month;
  t.wDay = m.day;
  t.wHour = m.hour;
  t.wMinute = m.minute;
  t.wSecond = m.second;
  return t;
}

FILETIME ToFileTime(const Moment& m) {
  SYSTEMTIME t = ToSystemTime(m);
  FILETIME f = {};
  EXPECT_TRUE(SystemTimeToFileTime(&t, &f));
  return f;
}

std::string Text(const SYSTEMTIME& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond);
  return text;
}

std::string Text(const Moment& m) { return Text(ToSystemTime(m)); }

std::string Text(const FILETIME& f) {
  SYSTEMTIME t = {};
  EXPECT_TRUE(FileTimeToSystemTime(&f, &t));
  return Text(t);
}

// Central Europe: UTC+1, summer time UTC+2 from the last Sunday of March 02:00 to the last
// Sunday of October 03:00.
TIME_ZONE_INFORMATION CentralEurope() {
  TIME_ZONE_INFORMATION zone = {};
  zone.Bias = -60;
  zone.StandardDate.wMonth = 10;
  zone.StandardDate.wDayOfWeek = 0;
  zone.StandardDate.wDay = 5;  // the last one of the month
  zone.StandardDate.wHour = 3;
  zone.DaylightDate.wMonth = 3;
  zone.DaylightDate.wDayOfWeek = 0;
  zone.DaylightDate.wDay = 5;
  zone.DaylightDate.wHour = 2;
  zone.DaylightBias = -60;
  return zone;
}

// Eastern Australia: UTC+10, summer time UTC+11 from the first Sunday of October 02:00 to the
// first Sunday of April 03:00.
TIME_ZONE_INFORMATION EasternAustralia() {
  TIME_ZONE_INFORMATION zone = {};
  zone.Bias = -600;
  zone.StandardDate.wMonth = 4;
  zone.StandardDate.wDayOfWeek = 0;
  zone.StandardDate.wDay = 1;
  zone.StandardDate.wHour = 3;
  zone.DaylightDate.wMonth = 10;
  zone.DaylightDate.wDayOfWeek = 0;
  zone.DaylightDate.wDay = 1;
  zone.DaylightDate.wHour = 2;
  zone.DaylightBias = -60;
  return zone;
}

const TIME_ZONE_INFORMATION kEurope = CentralEurope();
const TIME_ZONE_INFORMATION kAustralia = EasternAustralia();

struct ZoneCase {
  const char* what;
  const TIME_ZONE_INFORMATION* zone;
  Moment utc;
  Moment local;
};

// Each row holds in both directions, so none is of the hour that the autumn change repeats.
// Whatever the offset in force today, one fixed offset fails the rows of the other season.
const ZoneCase kZoneCases[] = {
    // 27 October 2024 is the autumn change day: a flag made at 00:30 summer time is of that day.
    {"change day 00:30 summer", &kEurope, {2024, 10, 26, 22, 30, 0}, {2024, 10, 27, 0, 30, 0}},
    {"change day 00:00 summer", &kEurope, {2024, 10, 26, 22, 0, 0}, {2024, 10, 27, 0, 0, 0}},
    {"change day 00:59 summer", &kEurope, {2024, 10, 26, 22, 59, 58}, {2024, 10, 27, 0, 59, 58}},
    {"winter again at 03:00", &kEurope, {2024, 10, 27, 2, 0, 0}, {2024, 10, 27, 3, 0, 0}},
    {"change day of 2023", &kEurope, {2023, 10, 28, 22, 30, 0}, {2023, 10, 29, 0, 30, 0}},
    {"before the spring change", &kEurope, {2024, 3, 31, 0, 59, 58}, {2024, 3, 31, 1, 59, 58}},
    {"after the spring change", &kEurope, {2024, 3, 31, 1, 0, 0}, {2024, 3, 31, 3, 0, 0}},
    {"winter past midnight", &kEurope, {2024, 1, 15, 23, 30, 0}, {2024, 1, 16, 0, 30, 0}},
    {"summer past midnight", &kEurope, {2024, 7, 15, 22, 30, 0}, {2024, 7, 16, 0, 30, 0}},
    {"winter new year", &kEurope, {2024, 12, 31, 23, 0, 2}, {2025, 1, 1, 0, 0, 2}},
    // Summer there spans the turn of the year.
    {"southern summer new year", &kAustralia, {2024, 12, 31, 13, 30, 0}, {2025, 1, 1, 0, 30, 0}},
    {"southern winter July", &kAustralia, {2024, 7, 15, 14, 30, 0}, {2024, 7, 16, 0, 30, 0}},
};

TEST(Win32FileDatesTest, UtcTurnsIntoTheLocalTimeInForceAtThatDate) {
  for (const ZoneCase& c : kZoneCases) {
    SCOPED_TRACE(c.what);
    SYSTEMTIME local = {};
    ASSERT_TRUE(win32::UtcToLocal(ToFileTime(c.utc), c.zone, local));
    EXPECT_EQ(Text(local), Text(c.local));
  }
}

TEST(Win32FileDatesTest, LocalTimeTurnsIntoUtcByTheRuleInForceAtThatDate) {
  for (const ZoneCase& c : kZoneCases) {
    SCOPED_TRACE(c.what);
    FILETIME utc = {};
    ASSERT_TRUE(win32::LocalToUtc(ToSystemTime(c.local), c.zone, utc));
    EXPECT_EQ(Text(utc), Text(c.utc));
  }
}

TEST(Win32FileDatesTest, LocalTimesThatOccurTwiceOrNeverStayOnTheirDay) {
  // 02:30 comes twice on the autumn change day and never on the spring change day.
  for (const Moment& m : {Moment{2024, 10, 27, 2, 30, 0}, Moment{2024, 3, 31, 2, 30, 0}}) {
    SCOPED_TRACE(Text(m));
    FILETIME utc = {};
    ASSERT_TRUE(win32::LocalToUtc(ToSystemTime(m), &kEurope, utc));
    SYSTEMTIME back = {};
    ASSERT_TRUE(win32::UtcToLocal(utc, &kEurope, back));
    EXPECT_EQ(Text(back).substr(0, 10), Text(m).substr(0, 10));
  }
}

using Win32FileDateTest = ScratchDirTest;

// Through the system's own zone: the date that a flag file is given is the date it reads back.
TEST_F(Win32FileDateTest, FlagFileReadsBackTheLocalDateItWasGiven) {
  const DateParts kDates[] = {
      {2024, 1, 15, 0, 30, 0},   {2024, 7, 15, 0, 30, 0}, {2024, 10, 27, 0, 30, 0},
      {2024, 3, 31, 23, 59, 58}, {1980, 1, 1, 0, 0, 0},   {2099, 12, 31, 12, 0, 2},
  };
  for (const DateParts& d : kDates) {
    PackedFileTime when = PackFileTime(d);
    SCOPED_TRACE(when);
    ASSERT_TRUE(CreateEmptyFile("a.flg", when));
    EXPECT_EQ(FileDate("a.flg"), when);
  }
}

TEST_F(Win32FileDateTest, SetFileDateSetsTheModificationTimeOfAnOpenFile) {
  Put("a.flg", "x");
  SystemError error;
  backend::Handle h = backend::OpenFile("a.flg", backend::kOpenUpdate, error);
  ASSERT_NE(h, backend::kNoHandle);
  PackedFileTime when = PackFileTime(DateParts{2021, 6, 30, 23, 58, 4});
  EXPECT_TRUE(backend::SetFileDate(h, when, error));
  EXPECT_TRUE(backend::CloseFile(h, error));
  EXPECT_EQ(FileDate("a.flg"), when);
  EXPECT_EQ(Get("a.flg"), "x");
}

}  // namespace
}  // namespace hatchlet
