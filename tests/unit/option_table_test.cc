// The options' table: how an argument names a row, and the help lines made from the rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "test_text.h"

namespace hatchlet {
namespace {

// As the last member of the --hidden row, this marks a row that the build does not honour; the
// rows with nullptr there do appear in the help.
bool Never() { return false; }

// The cases below name these rows by position, so a new row goes at the end or their numbers
// change too.
const OptionRow kRows[] = {
    {"--flag",
     "-f",
     OptionKind::kSets,
     &RunOptions::keep_going,
     0,
     OptionValue::kNone,
     nullptr,
     {"sets it", "over two lines"},
     nullptr},
    {"--date",
     nullptr,
     OptionKind::kOwn,
     nullptr,
     7,
     OptionValue::kRequired,
     "DAY",
     {"takes a value", nullptr},
     nullptr},
    {"--weeks",
     nullptr,
     OptionKind::kOwn,
     nullptr,
     8,
     OptionValue::kOptional,
     "N",
     {"may take one", nullptr},
     nullptr},
    {"--hidden",
     nullptr,
     OptionKind::kOwn,
     nullptr,
     9,
     OptionValue::kNone,
     nullptr,
     {"not in this build", nullptr},
     Never},
};
// The count is written by hand and has to follow the number of rows above.
const OptionTable kTable = {kRows, 4};

TEST(OptionTableTest, AnArgumentNamesARowByEitherNameAndCarriesItsValue) {
  struct Case {
    const char* argument;
    int row;  // -1: none
    bool attached;
    const char* value;
  };
  // "--date" is found even though its value is required: attached tells a missing value (false)
  // from the empty one in "--date=" (true). A row that takes no value is not matched by
  // "--flag=1".
  const Case kCases[] = {
      {"--flag", 0, false, ""},
      {"-f", 0, false, ""},
      {"--flag=1", -1, false, ""},
      {"--fla", -1, false, ""},
      {"--flags", -1, false, ""},
      {"--date", 1, false, ""},
      {"--date=2026-12-30", 1, true, "2026-12-30"},
      {"--date=", 1, true, ""},
      {"--dates", -1, false, ""},
      {"--weeks=3", 2, true, "3"},
      {"--weeks", 2, false, ""},
      {"--hidden-and-long", -1, false, ""},
      {"-F", -1, false, ""},
  };
  for (const Case& c : kCases) {
    ShortStr value;
    // Starts as true, so a row found without a value passes only if FindOption itself sets false.
    bool attached = true;
    const OptionRow* row = FindOption(kTable, ShortStr(c.argument), value, attached);
    EXPECT_EQ(row == nullptr ? -1 : static_cast<int>(row - kRows), c.row) << c.argument;
    if (row == nullptr) continue;
    EXPECT_EQ(attached, c.attached) << c.argument;
    EXPECT_EQ(Str(value), c.value) << c.argument;
  }
}

// Collect is handed nothing but the line, so the lines gather out here and the test empties them
// first.
std::vector<std::string> help_lines;
void Collect(const ShortStr& line) { help_lines.push_back(Str(line)); }

TEST(OptionTableTest, HelpLinesAlignTheTextsAndLeaveOutRowsTheBuildDoesNotHonour) {
  help_lines.clear();
  ForEachHelpLine(&kTable, 1, Collect);
  // The widest left part, "  --weeks[=N]", takes 13 columns; two spaces more put every text,
  // continuation lines included, at column 15 counted from 0.
  const std::vector<std::string> kExpected = {
      "  -f, --flag   sets it",
      "               over two lines",
      "  --date DAY   takes a value",
      "  --weeks[=N]  may take one",
  };
  EXPECT_EQ(help_lines, kExpected);
}

// Every option of the run is found by the names its help line shows.
TEST(OptionTableTest, EveryRunOptionIsFoundByItsNames) {
  for (int i = 0; i < kRunOptions.count; ++i) {
    const OptionRow& row = kRunOptions.rows[i];
    ShortStr value;
    bool attached = false;
    // Comparing addresses makes a name that leads to a different row fail.
    EXPECT_EQ(FindOption(kRunOptions, ShortStr(row.long_name), value, attached), &row);
    if (row.short_name != nullptr) {
      EXPECT_EQ(FindOption(kRunOptions, ShortStr(row.short_name), value, attached), &row);
    }
  }
}

}  // namespace
}  // namespace hatchlet
