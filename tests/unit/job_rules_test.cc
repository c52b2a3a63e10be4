// The rules a due job is sent by, as pure functions of their inputs.
#include <gtest/gtest.h>

#include "driver/driver.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

// A flag dated the day of the job or the day after marks it sent; one dated two or more days
// ahead cannot come from a run on this clock, and counting it would lose every day until then.
// A forced send counts only a send made after the job's moment: another run's, meanwhile or
// after midnight; never one two days ahead, and the packed date's sign bit (from 2044) is no
// earlier time.
TEST(SentAfterMomentTest, OnlyALaterSendOfTheDayOrTheDayAfterCounts) {
  struct Case {
    const char* name;
    DateParts flag;
    DateParts moment;
    bool sent;
  };
  const Case kCases[] = {
      {"earlier the same day", {2026, 3, 5, 7, 59, 58}, {2026, 3, 5, 8, 0, 0}, false},
      {"at the moment itself", {2026, 3, 5, 8, 0, 0}, {2026, 3, 5, 8, 0, 0}, false},
      {"later the same day", {2026, 3, 5, 8, 0, 2}, {2026, 3, 5, 8, 0, 0}, true},
      {"the day after", {2026, 3, 6, 0, 0, 2}, {2026, 3, 5, 8, 0, 0}, true},
      {"two days ahead", {2026, 3, 7, 9, 0, 0}, {2026, 3, 5, 8, 0, 0}, false},
      {"the day before", {2026, 3, 4, 23, 0, 0}, {2026, 3, 5, 8, 0, 0}, false},
      {"later, past 2044", {2050, 6, 1, 9, 0, 0}, {2050, 6, 1, 8, 0, 0}, true},
      {"earlier, past 2044", {2050, 6, 1, 7, 0, 0}, {2050, 6, 1, 8, 0, 0}, false},
      {"the day after, across 2044", {2044, 1, 1, 0, 0, 0}, {2043, 12, 31, 23, 0, 0}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SentAfterMoment(PackFileTime(c.flag), c.moment), c.sent);
  }
  EXPECT_FALSE(SentAfterMoment(kMissingFile, {2026, 3, 5, 8, 0, 0}));
}

TEST(CountsAsSentTest, TheDayAndTheDayAfterCountNothingFurther) {
  struct Case {
    const char* name;
    DateParts flag;
    DateParts day;
    bool sent;
  };
  const Case kCases[] = {
      {"the day before", {2026, 3, 4, 23, 59, 58}, {2026, 3, 5, 8, 0, 0}, false},
      {"the day, earlier", {2026, 3, 5, 0, 0, 0}, {2026, 3, 5, 8, 0, 0}, true},
      {"the day, later", {2026, 3, 5, 23, 59, 58}, {2026, 3, 5, 8, 0, 0}, true},
      {"the day after", {2026, 3, 6, 0, 0, 2}, {2026, 3, 5, 8, 0, 0}, true},
      {"two days ahead", {2026, 3, 7, 0, 0, 0}, {2026, 3, 5, 8, 0, 0}, false},
      {"a year ahead", {2027, 3, 5, 8, 0, 0}, {2026, 3, 5, 8, 0, 0}, false},
      {"the day after, into the next month", {2026, 5, 1, 1, 0, 0}, {2026, 4, 30, 23, 0, 0}, true},
      {"two days ahead, into the next month",
       {2026, 5, 2, 1, 0, 0},
       {2026, 4, 30, 23, 0, 0},
       false},
      {"the day after, into the next year", {2027, 1, 1, 0, 0, 0}, {2026, 12, 31, 23, 0, 0}, true},
      {"the leap day after February 28th", {2028, 2, 29, 0, 0, 0}, {2028, 2, 28, 9, 0, 0}, true},
      {"March 1st after a leap day", {2028, 3, 1, 0, 0, 0}, {2028, 2, 28, 9, 0, 0}, false},
      {"March 1st after February 28th", {2027, 3, 1, 0, 0, 0}, {2027, 2, 28, 9, 0, 0}, true},
      {"the same day of another month", {2026, 4, 5, 8, 0, 0}, {2026, 3, 5, 8, 0, 0}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CountsAsSent(PackFileTime(c.flag), c.day), c.sent);
  }
  EXPECT_FALSE(CountsAsSent(kMissingFile, DateParts{2107, 12, 31, 0, 0, 0}));
}

}  // namespace
}  // namespace hatchlet
