// The OS2 and DPMI backends' judgements for hatchlet-check over their stand-ins: flag files told
// from directory searches alone, the program that the interpreter would start, and the run's
// schedule rule read with the build's own numbers. Rows that differ per build are per-build.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "check/check.h"
#include "platform/platform.h"
#include "standin_support.h"
#include "test_text.h"

namespace hatchlet {
namespace {

using standin_test::Dos;

// The build's own tag picks the expectations at run time, so the same test source serves both
// backends.
bool IsDpmi() { return Str(BuildTag()) == "DPMI"; }

class StandinCheckTest : public standin_test::StandinTest {
 protected:
  // Restart comes first, so that StartRunTime already runs under the environment the test passes
  // in.
  void Start(const std::vector<std::string>& env) {
    Restart({}, env);
    StartRunTime(0, nullptr, nullptr);
  }
};

TEST_F(StandinCheckTest, FlagFilesAreJudgedFromSearchesWithoutBeingMade) {
  Start({});
  MakeDir("flags");
  Put("old.flg", "");
  Put("ro.flg", "");
  ASSERT_EQ(chmod("ro.flg", 0444), 0);
  struct Case {
    std::string name;
    EmptyFileVerdict verdict;
    std::string reason;  // what the system said of the search that decided, if anything
  };
  // An existing file is no obstacle: OLD.FLG names old.flg in another letter case and can still be
  // made. A plain file in the directory's place gives the same reason as a missing directory, and
  // NUL stays a device name even with a directory before it and an extension after it.
  const std::vector<Case> cases = {
      {"new.flg", EmptyFileVerdict::kCanBeMade, ""},
      {"flags\\new.flg", EmptyFileVerdict::kCanBeMade, ""},
      {Dos(dir_ + "/flags/new.flg"), EmptyFileVerdict::kCanBeMade, ""},
      {"OLD.FLG", EmptyFileVerdict::kCanBeMade, ""},
      {"ro.flg", EmptyFileVerdict::kFileNotWritable, ""},
      {"missing\\new.flg", EmptyFileVerdict::kNoDirectory, "Path not found"},
      {"old.flg\\new.flg", EmptyFileVerdict::kNoDirectory, "Path not found"},
      {"Y:\\new.flg", EmptyFileVerdict::kNoDirectory, "Invalid drive"},
      {"flags", EmptyFileVerdict::kNotAFile, ""},
      {"flags\\NUL.flg", EmptyFileVerdict::kNotAFile, ""},
  };
  // Taken after the setup and compared after the last row, so a judgement that made or removed a
  // name in the scratch directory would show.
  std::string before = Listing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlagFacts facts = LookAtFlagFile(Short(c.name));
    EXPECT_EQ(facts.verdict, c.verdict);
    EXPECT_EQ(Str(SystemReason(facts.why)), c.reason);
  }
  EXPECT_EQ(Listing(), before);
}

TEST_F(StandinCheckTest, ProgramsAreFoundAsTheInterpreterFindsThem) {
  MakeDir("tools");
  Put("local.exe", "");
  Put("tools/post.cmd", "");
  Put("tools/post.bat", "");
  // The first PATH entry does not exist, so the search has to go on past it to reach tools.
  Start({"PATH=" + Dos(dir_ + "/nothing") + ";" + Dos(dir_ + "/tools")});
  struct Case {
    std::string command;
    ProgramSearch result;
    std::string path;  // "" when none is told
  };
  const std::string tools = Dos(dir_ + "/tools") + "\\";
  // The extension that the search adds is in upper case, whatever the file has on disk: local
  // finds local.exe and is told as local.EXE. An extension that was typed stays as typed.
  std::vector<Case> cases = {
      {"local x", ProgramSearch::kFound, "local.EXE"},
      {"LOCAL.EXE x", ProgramSearch::kFound, "LOCAL.EXE"},
      {"nosuch", ProgramSearch::kNotFound, ""},
      {"echo hi", ProgramSearch::kBuiltIn, ""},
      {"%COMSPEC% /c x", ProgramSearch::kNotChecked, ""},
  };
  // Both post.cmd and post.bat lie in tools, so the row for post shows which extension each build
  // prefers.
  const std::vector<Case> os2 = {
      {"post a", ProgramSearch::kFound, tools + "post.CMD"},
      {"\"local\" x", ProgramSearch::kFound, "local.EXE"},
  };
  const std::vector<Case> dpmi = {
      {"post a", ProgramSearch::kFound, tools + "post.BAT"},
      {"\"local\" x", ProgramSearch::kNotFound, ""},  // DOS honours no quotes
  };
  // Both choices must fall on the same vector, since insert needs two iterators into one
  // container.
  cases.insert(cases.end(), IsDpmi() ? dpmi.begin() : os2.begin(),
               IsDpmi() ? dpmi.end() : os2.end());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ShortStr word;
    ShortStr path;
    EXPECT_EQ(FindCommandProgram(Short(c.command), word, path), c.result);
    if (!c.path.empty()) {
      EXPECT_EQ(Str(path), c.path);
    }
  }
  EXPECT_EQ(InterpreterQuoting(), IsDpmi() ? QuotingStyle::kDosCommand : QuotingStyle::kWindowsCmd);
  EXPECT_TRUE(QuotedVariable("HATCHLET_DESCRIPTION").Empty());
}

TEST_F(StandinCheckTest, ScheduleNumbersAreReadAsTheBuildReadsThem) {
  // 1 January 2027 is a Friday. Where numbers wrap to 16 bits, 65558 - 65536 = 22 gives the 22nd
  // of that month, and 65537 - 65536 = 1 gives the next Monday, 4 January. The other build finds
  // no due date, and next is then not looked at.
  DateParts first{2027, 1, 1};
  DateParts next;
  // 65558 is 22 in 16 bits; 65537 is 1, a Monday.
  bool monthly = NextDueDate(ReadSchedule("monthly 65558"), first, next);
  EXPECT_EQ(monthly, IsDpmi());
  if (IsDpmi()) {
    EXPECT_EQ(Str(IsoDateText(next)), "2027-01-22");
  }
  bool weekly = NextDueDate(ReadSchedule("weekly 65537"), first, next);
  EXPECT_EQ(weekly, IsDpmi());
  if (IsDpmi()) {
    EXPECT_EQ(Str(IsoDateText(next)), "2027-01-04");
  }
}

}  // namespace
}  // namespace hatchlet
