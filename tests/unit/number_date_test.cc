// Number texts, the number parser, weekday names, and the dates read from the clock.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "test_text.h"
#include "text/text.h"

namespace hatchlet {
namespace {

// --- Number texts -----------------------------------------------------------------------------

struct IntTextCase {
  int32_t value;
  // Expected from IntToText; the field below is expected from IntToGroupedText for the same value.
  std::string plain;
  std::string grouped;
};

// The values sit on both sides of each new separator, such as 999 and 1000, and are repeated with
// a minus sign, since the sign makes the text longer without adding a digit. INT32_MIN has no
// positive counterpart in 32 bits, so a conversion that simply negates its value would overflow
// there.
TEST(NumberTextTest, PlainAndGroupedDecimal) {
  const std::vector<IntTextCase> cases = {
      {0, "0", "0"},
      {7, "7", "7"},
      {12, "12", "12"},
      {999, "999", "999"},
      {1000, "1000", "1,000"},
      {4096, "4096", "4,096"},
      {8192, "8192", "8,192"},
      {65535, "65535", "65,535"},
      {100000, "100000", "100,000"},
      {999999, "999999", "999,999"},
      {1000000, "1000000", "1,000,000"},
      {2147483647, "2147483647", "2,147,483,647"},
      {-1, "-1", "-1"},
      {-12, "-12", "-12"},
      {-100, "-100", "-100"},  // no separator between the sign and the digits
      {-999, "-999", "-999"},
      {-1000, "-1000", "-1,000"},
      {-4096, "-4096", "-4,096"},
      {-100000, "-100000", "-100,000"},
      {-999999, "-999999", "-999,999"},
      {-1000000, "-1000000", "-1,000,000"},
      {INT32_MIN, "-2147483648", "-2,147,483,648"},  // the longest texts: 11 and 14
  };
  for (const IntTextCase& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(Str(IntToText(c.value)), c.plain);
    EXPECT_EQ(Str(IntToGroupedText(c.value)), c.grouped);
  }
}

// Padding depends on the length of the text, not on the size of the number: 9 is one character and
// becomes "09", while -5 already has two. Longer texts are never cut, so 123 stays "123".
TEST(NumberTextTest, TwoDigitPadsOnlySingleCharacters) {
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {0, "00"},    {9, "09"},    {10, "10"},   {59, "59"},
      {99, "99"},   {100, "100"}, {123, "123"}, {-5, "-5"},  // two characters already
      {-10, "-10"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(Str(TwoDigitText(value)), expected) << value;
  }
}

// HexWord gives 4 digits and HexLong 8, whatever the value. 0xFFFF and 0x10000 lie on either side
// of the middle of a 32-bit number, where zeros must be kept in the upper or the lower half.
TEST(NumberTextTest, HexIsFixedWidthUpperCase) {
  const std::vector<std::pair<uint16_t, std::string>> words = {
      {0, "0000"}, {0x000A, "000A"}, {0x1234, "1234"}, {0xABCD, "ABCD"}, {0xFFFF, "FFFF"},
  };
  for (const auto& [value, expected] : words) EXPECT_EQ(Str(HexWord(value)), expected) << value;

  const std::vector<std::pair<uint32_t, std::string>> longs = {
      {0, "00000000"},          {0xFFFF, "0000FFFF"},     {0x10000, "00010000"},
      {0x12345678, "12345678"}, {0x80000000, "80000000"}, {0xDEADBEEF, "DEADBEEF"},
      {0xFFFFFFFF, "FFFFFFFF"},
  };
  for (const auto& [value, expected] : longs) EXPECT_EQ(Str(HexLong(value)), expected) << value;
}

// --- TextToInt --------------------------------------------------------------------------------

struct ParseCase {
  std::string text;
  int32_t expected;
};

// The accepted form is leading spaces, at most one sign, an optional "$" for hex, then digits up
// to the end. A sign applies to the finished 32-bit pattern: "$FFFFFFFF" is -1, so "-$FFFFFFFF" is
// 1.
TEST(TextToIntTest, ReadsDecimalAndHexNumbers) {
  const std::vector<ParseCase> cases = {
      {"7", 7},
      {"+7", 7},
      {"-7", -7},
      {" 7", 7},
      {"   -7", -7},
      {"0", 0},
      {"-0", 0},
      {"007", 7},
      {"2147483647", 2147483647},
      {"+2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"000000000002147483647", 2147483647},  // leading zeros need no bits
      {"$1F", 31},
      {"$1f", 31},
      {"$aBcD", 0xABCD},
      {"-$10", -16},
      {"+$10", 16},
      {" $1F", 31},
      {"$7FFFFFFF", 2147483647},
      {"$80000000", INT32_MIN},  // a 32-bit pattern, not a range check
      {"$FFFFFFFF", -1},
      {"-$FFFFFFFF", 1},
      {"$000000001", 1},
  };
  for (const ParseCase& c : cases) {
    // PrintToString quotes the text and escapes control characters, so blanks, tabs and a NUL can
    // be told apart in a failure message.
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(TextToInt(Short(c.text)), c.expected);
  }
}

// Zero is also the result for a valid "0", so a caller cannot learn from the result alone whether
// the text was a number.
TEST(TextToIntTest, AnythingElseIsZero) {
  // Decimal limits depend on the sign: 2147483648 is refused but -2147483648 is read above. The
  // last text is built with an explicit length of 2, because from a plain literal the string would
  // end before the NUL and be a valid "7".
  const std::vector<std::string> cases = {
      "",           " ",           "   ",
      "7 ",  // digits must run to the end
      " 7 ",        "7\t",
      "\t7",  // only SPACE is skipped
      "+",          "-",           "$",           "-$",          " $",
      "+-7",        "--7",         "- 7",         "$ 1F",        "$-1",
      "2147483648", "+2147483648", "-2147483649", "99999999999",
      "4294967297",  // would wrap to 1 in 32 bits
      "$100000000", "$1000000000",
      "$100000001",  // would wrap to 1
      "$1FFFFFFFF", "1F",          "0x1F",        "$1G",         "$G",
      "7a",         "1 2",         "1.5",         "1,000",       std::string("7\0", 2),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(TextToInt(Short(text)), 0);
  }
}

// --- Weekdays and names -----------------------------------------------------------------------

struct WeekdayCase {
  std::string text;
  int expected;
};

// A weekday is a number from 0 for Sunday to 6 for Saturday, in the forms TextToInt reads,
// including "$3" and " 3", or an English name, either in full or as its first three letters.
TEST(WeekdayTest, NumbersAndEnglishNamesInAnyCase) {
  const std::vector<WeekdayCase> cases = {
      {"0", 0},        {"Sun", 0},     {"SUN", 0},       {"sun", 0}, {"sunday", 0}, {"SUNDAY", 0},
      {"SuNdAy", 0},   {"-0", 0},      {"1", 1},         {"Mon", 1}, {"monday", 1}, {"2", 2},
      {"tue", 2},      {"TUESDAY", 2}, {"3", 3},         {"$3", 3},  {"+3", 3},     {" 3", 3},
      {"003", 3},      {"Wed", 3},     {"Wednesday", 3}, {"4", 4},   {"thu", 4},    {"Thursday", 4},
      {"5", 5},        {"FRI", 5},     {"friday", 5},    {"6", 6},   {"$6", 6},     {"Sat", 6},
      {"saturday", 6},
  };
  for (const WeekdayCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(WeekdayOf(Short(c.text)), c.expected);
  }
}

// Texts that TextToInt turns into 0, such as "", "$" or "3 ", must not come out as Sunday, so a
// failed number has to be told apart from a real 0. 4294967296 is 2 to the power 32 and would wrap
// to 0, which is Sunday as well.
TEST(WeekdayTest, EverythingElseIsNoWeekday) {
  const std::vector<std::string> cases = {
      "",
      "7",
      "-1",
      "$7",
      "$",
      "+$",
      "-$",
      "+",
      "$FFFFFFFF",  // -1
      "4294967296",
      "2147483648",
      "3 ",
      "\t3",
      "Sun ",  // whole words only
      " Sun",
      "Su",
      "Tues",
      "Thur",
      "Sundays",
      "Sunday ",
      "\x8F\xAD",                                      // the Russian short name of Monday
      "\x8F\xAE\xAD\xA5\xA4\xA5\xAB\xEC\xAD\xA8\xAA",  // and its long name
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    // 255 lies outside 0 to 6, so it cannot be mistaken for a day.
    EXPECT_EQ(WeekdayOf(Short(text)), 255);
  }
}

TEST(DateTest, MonthAndDayNames) {
  const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The program's month table is indexed from 1, as months are numbered in dates, while the local
  // list starts at 0; hence m against m - 1.
  for (int m = 1; m <= 12; ++m) EXPECT_STREQ(MonthShortNames[m], months[m - 1]) << m;
  const char* const days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                              "Thursday", "Friday", "Saturday"};
  // Day names are indexed from 0 for Sunday, the same numbering that WeekdayOf returns.
  for (int d = 0; d < 7; ++d) {
    EXPECT_STREQ(DayLongNames[d], days[d]) << d;
    // The second argument takes the first three characters, so "Wednesday" gives "Wed".
    EXPECT_EQ(std::string(DayShortNames[d]), std::string(days[d], 3)) << d;
  }
}

// --- Dates ------------------------------------------------------------------------------------

struct YearCase {
  int32_t year;
  int32_t two_digit;
  std::string text;  // as the date-time line shows it
};

// Years from 2000 on count from 2000 and earlier ones from 1900. Nothing is reduced to two digits:
// 2100 gives 100 and 1899 gives -1, and the text shows them as they are.
TEST(DateTest, TwoDigitYearCountsFromTheCenturyStart) {
  const std::vector<YearCase> cases = {
      {1900, 0, "00"},    {1901, 1, "01"},  {1950, 50, "50"},     {1999, 99, "99"},
      {2000, 0, "00"},    {2005, 5, "05"},  {2099, 99, "99"},     {2100, 100, "100"},
      {2155, 155, "155"}, {1899, -1, "-1"}, {1800, -100, "-100"},
  };
  for (const YearCase& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(TwoDigitYear(c.year), c.two_digit);
    EXPECT_EQ(Str(TwoDigitText(TwoDigitYear(c.year))), c.text);
  }
}

// 01:02:03 gives 62 * 60 + 3 = 3723. Two results can be compared only within one day, as the count
// starts again at midnight.
int SecondOfDay(const ClockTime& t) { return (t.hour * 60 + t.minute) * 60 + t.second; }

// The real clock moves during the test, so the calls are bracketed by readings before and after.
// An attempt that spans midnight is thrown away, and five are allowed.
TEST(DateTest, TodayAndNowComeFromTheClockInTheirArgumentOrder) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    DateParts date_before = ReadDate().local;
    ClockTime time_before = ReadTime();
    // No clock gives day 0, month 0 or hour -1, so an output that is left unset fails the checks
    // below.
    int32_t day = 0, month = 0, year = 0, hour = -1, minute = -1, second = -1;
    GetToday(day, month, year);
    GetNow(hour, minute, second);
    ClockTime time_after = ReadTime();
    DateParts date_after = ReadDate().local;
    if (!SameDay(date_before, date_after)) continue;  // ran across midnight

    EXPECT_EQ(day, date_before.day);
    EXPECT_EQ(month, date_before.month);
    EXPECT_EQ(year, date_before.year);
    EXPECT_GE(hour, 0);
    EXPECT_LE(hour, 23);
    EXPECT_GE(minute, 0);
    EXPECT_LE(minute, 59);
    EXPECT_GE(second, 0);
    EXPECT_LE(second, 59);
    int now = (hour * 60 + minute) * 60 + second;
    // A second may pass between two readings, so the time is held between bounds instead of
    // compared for equality.
    EXPECT_GE(now, SecondOfDay(time_before));
    EXPECT_LE(now, SecondOfDay(time_after));
    return;
  }
  FAIL() << "the date kept changing";
}

// The casts are needed because chrono's year, month and day convert only explicitly, and braces
// refuse a narrowing from unsigned. The time fields are passed on unchecked, which lets a case use
// values out of range.
DateParts DateOf(std::chrono::year_month_day ymd, int32_t hour, int32_t minute, int32_t second) {
  return DateParts{static_cast<int32_t>(static_cast<int>(ymd.year())),
                   static_cast<int32_t>(static_cast<unsigned>(ymd.month())),
                   static_cast<int32_t>(static_cast<unsigned>(ymd.day())),
                   hour,
                   minute,
                   second};
}

struct TodayCase {
  std::string name;
  DateParts date;
  bool expected;
};

// The cases are built around the clock's own date, so they hold on whatever day the test runs.
std::vector<TodayCase> TodayCasesFor(const DateParts& clock) {
  using std::chrono::days;
  using std::chrono::sys_days;
  using std::chrono::year_month_day;
  const year_month_day today{std::chrono::year{clock.year},
                             std::chrono::month{static_cast<unsigned>(clock.month)},
                             std::chrono::day{static_cast<unsigned>(clock.day)}};
  // Going through sys_days counts in whole days: the day before 1 March 2024 is 29 February 2024.
  const year_month_day yesterday{sys_days{today} - days{1}};  // right across month and year ends
  const year_month_day tomorrow{sys_days{today} + days{1}};
  // Each of these three dates differs from today in one field, so a comparison that skips that
  // field would wrongly accept it. On 29 February the date may not exist in the other year, which
  // does no harm, as it is only compared.
  DateParts last_year = DateOf(today, 12, 0, 0);
  last_year.year -= 1;
  DateParts next_century = DateOf(today, 12, 0, 0);
  // A century on, the last two digits of the year are the same, so comparing only those would not
  // do.
  next_century.year += 100;
  DateParts other_month = DateOf(today, 12, 0, 0);
  // December wraps to January, 12 % 12 + 1 = 1, and March gives 4; the result is always a valid
  // month other than today's.
  other_month.month = clock.month % 12 + 1;
  return {
      {"today at midnight", DateOf(today, 0, 0, 0), true},
      {"today at noon", DateOf(today, 12, 34, 56), true},
      {"today at the last second", DateOf(today, 23, 59, 59), true},
      {"today with time fields out of range", DateOf(today, -1, 99, 1000), true},
      {"yesterday at the same time", DateOf(yesterday, 12, 34, 56), false},
      {"yesterday at the last second", DateOf(yesterday, 23, 59, 59), false},
      {"tomorrow at midnight", DateOf(tomorrow, 0, 0, 0), false},
      {"today's day and month last year", last_year, false},
      {"today's day and month a century on", next_century, false},
      {"today's day and year in another month", other_month, false},
  };
}

TEST(DateTest, IsTodayComparesYearMonthAndDayOnly) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    DateParts before = ReadDate().local;
    std::vector<TodayCase> cases = TodayCasesFor(before);
    // Results are gathered first and judged only once the date is known to have held. Checked at
    // once, a midnight in between would turn "tomorrow" into today and fail the test for no
    // reason.
    std::vector<bool> results;
    for (const TodayCase& c : cases) results.push_back(IsToday(c.date));
    if (!SameDay(before, ReadDate().local)) continue;  // ran across midnight

    for (size_t i = 0; i < cases.size(); ++i) {
      EXPECT_EQ(results[i], cases[i].expected) << cases[i].name;
    }
    return;
  }
  FAIL() << "the date kept changing";
}

// Made with the C library instead of TwoDigitText, so the expected text does not rest on the code
// under test. Any int fits the buffer: 11 characters at most and the closing NUL.
std::string TwoDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

std::string ClockText(const ClockTime& t) {
  return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

// Against the real clock, a field shows a missing leading zero only while it is below 10; the
// two digits of every field at any moment are tested over a set clock in memory_report_test.cc.
TEST(DateTimeTextTest, ReadsDayMonthYearThenTime) {
  // Retries when midnight falls between the readings, since the text could then belong to either
  // date.
  for (int attempt = 0; attempt < 5; ++attempt) {
    DateParts date_before = ReadDate().local;
    ClockTime time_before = ReadTime();
    std::string text = Str(DateTimeText());
    ClockTime time_after = ReadTime();
    DateParts date_after = ReadDate().local;
    if (!SameDay(date_before, date_after)) continue;  // ran across midnight

    // In the two centuries from 1900 on the year shows its last two digits.
    ASSERT_GE(date_before.year, 1900);
    ASSERT_LT(date_before.year, 2100);
    // "05 Mar 24 " takes 10 characters and "07:08:09" takes 8. The length is asserted first
    // because the later substr and index calls rely on it.
    ASSERT_EQ(text.size(), 18u) << text;
    // Three letters a month, so March starts at (3 - 1) * 3 = 6.
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    EXPECT_EQ(text.substr(0, 10),
              TwoDigits(date_before.day) + " " +
                  months.substr(static_cast<size_t>(date_before.month - 1) * 3, 3) + " " +
                  TwoDigits(date_before.year % 100) + " ");
    // HH:MM:SS with leading zeros sorts like the time itself.
    std::string time_text = text.substr(10);
    EXPECT_EQ(time_text[2], ':');
    EXPECT_EQ(time_text[5], ':');
    EXPECT_GE(time_text, ClockText(time_before));
    EXPECT_LE(time_text, ClockText(time_after));
    return;
  }
  FAIL() << "the date kept changing";
}

}  // namespace
}  // namespace hatchlet
