// The calendar arithmetic of the toolkit and the run's schedule rule over dates: leap years,
// month lengths, weekdays, day counts, and the next date a schedule is due.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/driver.h"
#include "test_text.h"

namespace hatchlet {
namespace {

// Checks the calendar functions and the schedule rules through dates written as text. Date reads a
// text with ReadIsoDate and IsoDateText writes results back, so the tables compare strings, and an
// error in either conversion shows in several tests. Date only records a failure for a text it
// cannot read and still returns, so its callers must pass real dates. The schedule tests send
// their text through ReadSchedule to NextDueDate or DueOn.
DateParts Date(const std::string& text) {
  DateParts d;
  EXPECT_TRUE(ReadIsoDate(Short(text), d)) << text;
  return d;
}

// 2100 divides by 100 but not by 400, so it is no leap year; 2000 divides by 400 and is one.
TEST(CalendarTest, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2028));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_FALSE(IsLeapYear(2027));
  EXPECT_EQ(DaysInMonth(2028, 2), 29);
  EXPECT_EQ(DaysInMonth(2027, 2), 28);
  EXPECT_EQ(DaysInMonth(2100, 2), 28);
  EXPECT_EQ(DaysInMonth(2027, 4), 30);
  EXPECT_EQ(DaysInMonth(2027, 12), 31);
}

TEST(CalendarTest, DaysCountAcrossMonthsYearsAndLeapDays) {
  struct Case {
    std::string from;
    // May be negative or zero. From 2000-02-28, 366 days reach 2001-02-28, as February 29 lies
    // between.
    int32_t days;
    std::string to;
    const char* weekday;  // of `to`
  };
  const std::vector<Case> cases = {
      {"2028-02-28", 1, "2028-02-29", "Tue"},   {"2028-02-28", 2, "2028-03-01", "Wed"},
      {"2027-02-28", 1, "2027-03-01", "Mon"},   {"2026-12-31", 1, "2027-01-01", "Fri"},
      {"2027-03-01", -1, "2027-02-28", "Sun"},  {"2026-12-24", -3, "2026-12-21", "Mon"},
      {"1980-01-01", 0, "1980-01-01", "Tue"},   {"2100-02-28", 1, "2100-03-01", "Mon"},
      {"2000-02-28", 366, "2001-02-28", "Wed"}, {"2107-12-31", 0, "2107-12-31", "Sat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + " + " + std::to_string(c.days));
    DateParts to = AddDays(Date(c.from), c.days);
    EXPECT_EQ(Str(IsoDateText(to)), c.to);
    EXPECT_EQ(DayShortNames[DayOfWeek(to)], std::string(c.weekday));
  }
}

TEST(CalendarTest, OnlyRealDatesInTheYearsOfFileDatesAreRead) {
  DateParts d;
  for (const char* good : {"2028-02-29", "1980-01-01", "2107-12-31", "2027-04-30"}) {
    EXPECT_TRUE(ReadIsoDate(good, d)) << good;
    EXPECT_EQ(Str(IsoDateText(d)), good);
  }
  // Both ends of the year range, the fixed width, the dashes and trailing text are each tried.
  for (const char* bad :
       {"2027-02-29", "2027-04-31", "2027-13-01", "2027-00-10", "2027-01-00", "1979-12-31",
        "2108-01-01", "2027-4-15", "2027/04/15", "20270415", "2027-04-15x", "", "tomorrow"}) {
    EXPECT_FALSE(ReadIsoDate(bad, d)) << bad;
  }
}

// A run judges jobs only on days whose flag dates can mark a send: 1980-01-01 is the date of a
// flag made for a lock, and the day after the last one must be a file date too.
TEST(CalendarTest, FlagDatesServeTheDaysFrom1980_01_02To2107_12_30) {
  const struct {
    DateParts day;
    bool serves;
  } cases[] = {
      {{1970, 1, 1}, false},   {{1979, 12, 31}, false}, {{1980, 1, 1}, false},
      {{1980, 1, 2}, true},    {{2026, 12, 30}, true},  {{2107, 12, 30}, true},
      {{2107, 12, 31}, false}, {{2108, 1, 1}, false},   {{2200, 6, 1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Str(IsoDateText(c.day)));
    EXPECT_EQ(FlagDatesServe(c.day), c.serves);
  }
}

TEST(CalendarTest, NextDueIsTheFirstDueDateAfterTheCheckedOne) {
  struct Case {
    const char* when;
    std::string after;
    std::string next;  // "" for never
  };
  // The next date is strictly later, so "weekly Thu" from a Thursday gives the Thursday after.
  // Months without the wanted day are passed over.
  const std::vector<Case> cases = {
      {"daily", "2026-12-31", "2027-01-01"},
      {"weekly Mon Thu", "2026-12-24", "2026-12-28"},  // a Thursday: the next one is Monday
      {"weekly Thu", "2026-12-24", "2026-12-31"},
      {"Weekly 0 sunday", "2026-12-26", "2026-12-27"},
      {"monthly 29", "2028-02-28", "2028-02-29"},  // a leap year
      {"monthly 29", "2027-02-28", "2027-03-29"},
      {"monthly 31", "2027-04-15", "2027-05-31"},  // April has 30 days
      {"monthly 31", "2027-01-31", "2027-03-31"},
      {"monthly 30", "2027-01-30", "2027-03-30"},
      {"monthly 05 20", "2027-01-05", "2027-01-20"},
      {"monthly 1", "2026-12-31", "2027-01-01"},
      {"weekly", "2027-01-01", ""},
      {"monthly", "2027-01-01", ""},
      {"weekly mon,fri", "2027-01-01", ""},
      {"weekly 7", "2027-01-01", ""},
      {"monthly 0", "2027-01-01", ""},
      {"monthly 32 -1 1st", "2027-01-01", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.when) + " after " + c.after);
    DateParts next;
    bool ever = NextDueDate(ReadSchedule(c.when), Date(c.after), next);
    // `next` is read only when a date was found.
    EXPECT_EQ(ever ? Str(IsoDateText(next)) : "", c.next);
  }
}

TEST(CalendarTest, DueOnTheCheckedDateFollowsTheRunsRule) {
  EXPECT_TRUE(DueOn(ReadSchedule("monthly 29"), Date("2028-02-29")));
  EXPECT_TRUE(DueOn(ReadSchedule("weekly thursday"), Date("2026-12-24")));
  // The date is a Thursday, so it is the comma that makes the schedule refused.
  EXPECT_FALSE(DueOn(ReadSchedule("weekly thu,fri"), Date("2026-12-24")));
  // A schedule the run refuses is never due.
  EXPECT_FALSE(DueOn(ReadSchedule("sometimes"), Date("2026-12-24")));
  EXPECT_FALSE(DueOn(ReadSchedule(""), Date("2026-12-24")));
}

}  // namespace
}  // namespace hatchlet
