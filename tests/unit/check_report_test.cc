// The check's report: a block's rows in aligned columns, its findings after them, and the counts
// over the whole check.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "check/check.h"
#include "test_text.h"

namespace hatchlet {
namespace {

class TextOutput : public ReportOutput {
 public:
  void Write(const ShortStr& text) override { text_ += Str(text); }
  void EndLine() override { text_ += "\n"; }
  std::string Take() { return std::exchange(text_, std::string()); }

 private:
  std::string text_;
};

class CheckReportTest : public testing::Test {
 protected:
  TextOutput out_;
  CheckReport report_{out_};
};

// Notes line up after the widest value that has one, unless that value is very long; a row
// without a note ends with its value.
TEST_F(CheckReportTest, RowsAlignTheirValuesAndNotes) {
  report_.BeginBlock("a.cfg");
  report_.AddRow("fileecho", "NEWFILES", "a.cfg(1)");
  report_.AddRow("filename", "files/nodelist.txt", "common.cfg(3)");
  report_.AddRow("due", "2026-12-30 (Wed): yes");
  report_.AddRow("runstring", std::string(60, 'x').c_str(), "a.cfg(4)");
  report_.PrintBlock();
  EXPECT_EQ(out_.Take(),
            "a.cfg\n"
            "  fileecho     NEWFILES            a.cfg(1)\n"
            "  filename     files/nodelist.txt  common.cfg(3)\n"
            "  due          2026-12-30 (Wed): yes\n"
            "  runstring    " +
                std::string(60, 'x') +
                "  a.cfg(4)\n"
                "\n");
}

// Findings follow the rows, errors and warnings in the order they came, each counted; past 40
// shown, the rest are counted and summed up in one line.
TEST_F(CheckReportTest, FindingsFollowTheRowsAndAreCountedAlsoWhenNotShown) {
  report_.BeginBlock("a.cfg");
  report_.AddRow("when", "daily");
  report_.AddWarning("no flag directory");
  report_.AddError("a run stops here");
  for (int i = 0; i < 40; ++i) report_.AddWarning("again");
  report_.PrintBlock();
  std::string text = out_.Take();
  EXPECT_EQ(text.rfind("a.cfg\n  when         daily\n  warning      no flag directory\n"
                       "  error        a run stops here\n  warning      again\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\n               and 2 more findings\n\n"), std::string::npos) << text;
  EXPECT_EQ(report_.ErrorCount(), 1);
  EXPECT_EQ(report_.WarningCount(), 41);
}

// A dropped block shows nothing but keeps its counts, and the next block starts empty; control
// bytes of any text are shown escaped, so that no value moves the terminal's cursor.
TEST_F(CheckReportTest, DroppedBlocksCountAndControlBytesAreEscaped) {
  report_.BeginBlock("old.cfg");
  report_.AddRow("when", "never shown");
  report_.AddError("counted");
  report_.DropBlock();
  EXPECT_EQ(out_.Take(), "");
  report_.BeginBlock("b\x1b[2J.cfg");
  report_.AddRow("description", "line\r\nbreak", "b.cfg(\x7f)");
  report_.AddWarning("bell\a");
  report_.PrintBlock();
  EXPECT_EQ(out_.Take(),
            "b^[[2J.cfg\n"
            "  description  line^M^Jbreak  b.cfg(^?)\n"
            "  warning      bell^G\n"
            "\n");
  EXPECT_EQ(report_.ErrorCount(), 1);
  EXPECT_EQ(report_.WarningCount(), 1);
}

}  // namespace
}  // namespace hatchlet
