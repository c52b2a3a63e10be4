// The W32 backend's judgements for hatchlet-check: whether a flag file could be made, told from
// attributes alone, and the program that cmd.exe would start, with a program's extensions, in
// the current directory and along PATH.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "scratch_dir.h"
#include "test_text.h"

namespace hatchlet {
namespace {

class Win32JudgeTest : public ScratchDirTest {};

// Two rows differ only in how the directory is given, relative or through dir_, and must be judged
// alike. Data in a flag file is no obstacle: full.flg can still be made, and not_empty alone
// reports its contents.
TEST_F(Win32JudgeTest, FlagFilesAreJudgedWithoutBeingMade) {
  MakeDir("flags");
  Put("old.flg", "");
  Put("ro.flg", "");
  Put("full.flg", "data");
  Put("job.zip", "archive");
  // A hard link gives job.zip a second name, so writing through linked.flg would change the
  // archive.
  ASSERT_TRUE(CreateHardLinkA("linked.flg", "job.zip", nullptr));
  ASSERT_TRUE(SetFileAttributesA("ro.flg", FILE_ATTRIBUTE_READONLY));
  struct Case {
    std::string name;
    EmptyFileVerdict verdict;
    bool exists;
    bool not_empty;
  };
  const std::vector<Case> cases = {
      {"new.flg", EmptyFileVerdict::kCanBeMade, false, false},
      {"flags\\new.flg", EmptyFileVerdict::kCanBeMade, false, false},
      {dir_ + "\\flags\\new.flg", EmptyFileVerdict::kCanBeMade, false, false},
      {"old.flg", EmptyFileVerdict::kCanBeMade, true, false},
      {"full.flg", EmptyFileVerdict::kCanBeMade, true, true},
      {"linked.flg", EmptyFileVerdict::kSecondLink, true, true},
      {"ro.flg", EmptyFileVerdict::kFileNotWritable, true, false},
      {"missing\\new.flg", EmptyFileVerdict::kNoDirectory, false, false},
      {"flags", EmptyFileVerdict::kNotAFile, true, false},
      {"NUL", EmptyFileVerdict::kNotAFile, false, false},
      {"flags\\com1.flg", EmptyFileVerdict::kNotAFile, false, false},
  };
  std::string before = Listing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlagFacts facts = LookAtFlagFile(Short(c.name));
    EXPECT_EQ(facts.verdict, c.verdict);
    EXPECT_EQ(facts.exists, c.exists);
    EXPECT_EQ(facts.not_empty, c.not_empty);
    // A lock is ruled out only for a missing name that could be a file. So new.flg and
    // missing\new.flg expect kNone, while old.flg expects kUnknown because attributes do not show
    // locks, and NUL because it is no file.
    bool told = !c.exists && c.verdict != EmptyFileVerdict::kNotAFile;
    EXPECT_EQ(facts.lock, told ? FlagLockHolder::kNone : FlagLockHolder::kUnknown);
    // Only the missing directory was a call that failed; its reason is the system's own text.
    bool failed = c.verdict == EmptyFileVerdict::kNoDirectory;
    // The code is file-not-found, as a lookup of the directory "missing" itself gives; looking up
    // missing\new.flg would give path-not-found.
    EXPECT_EQ(facts.why.system, failed ? ERROR_FILE_NOT_FOUND : 0);
    EXPECT_EQ(SystemReason(facts.why).Empty(), !failed);
  }
  EXPECT_EQ(Listing(), before);
  // Windows refuses to delete a read-only file, so the attribute must go before the scratch
  // directory is cleared.
  SetFileAttributesA("ro.flg", FILE_ATTRIBUTE_NORMAL);
}

class Win32ProgramSearchTest : public ScratchDirTest {
 protected:
  // The base class runs first because the files and the new PATH depend on its directory. PATH
  // starts with a directory that does not exist, so finding post.bat in tools requires the search
  // to carry on past it.
  void SetUp() override {
    ScratchDirTest::SetUp();
    MakeDir("tools");
    Put("local.exe", "");
    Put("wrapper.cmd", "");
    Put("tools\\post.bat", "");
    Put("tools\\notes.txt", "");
    char old[32768];
    DWORD n = GetEnvironmentVariableA("PATH", old, sizeof old);
    // The call returns 0 for an unset or empty variable and the needed size when the buffer is too
    // small; old is used in neither case.
    old_path_ = n > 0 && n < sizeof old ? old : "";
    SetEnvironmentVariableA("PATH", (dir_ + "\\nothing-here;" + dir_ + "\\tools").c_str());
  }
  // PATH belongs to the whole process, so it is put back for the tests that follow.
  void TearDown() override {
    SetEnvironmentVariableA("PATH", old_path_.c_str());
    ScratchDirTest::TearDown();
  }
  std::string old_path_;
};

TEST_F(Win32ProgramSearchTest, LooksAsCmdLooks) {
  struct Case {
    std::string command;
    ProgramSearch result;
    std::string path;  // "" when none is told
  };
  // An added extension is expected in upper case, a typed one as typed. A word with a backslash is
  // looked for only where it points: local\post is not found although post.bat is on PATH.
  const std::vector<Case> cases = {
      {"local x", ProgramSearch::kFound, "local.EXE"},
      {"local.exe x", ProgramSearch::kFound, "local.exe"},
      {"\"local\" x", ProgramSearch::kFound, "local.EXE"},
      {"wrapper", ProgramSearch::kFound, "wrapper.CMD"},
      {"post a|b", ProgramSearch::kFound, dir_ + "\\tools\\post.BAT"},
      {"tools\\post", ProgramSearch::kFound, "tools\\post.BAT"},
      {"tools\\notes x", ProgramSearch::kNotFound, ""},
      {"local\\post", ProgramSearch::kNotFound, ""},
      {"nosuch x", ProgramSearch::kNotFound, ""},
      {"echo hi", ProgramSearch::kBuiltIn, ""},
      {"Copy a b", ProgramSearch::kBuiltIn, ""},
      {"%TOOLS%\\post", ProgramSearch::kNotChecked, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ShortStr word;
    ShortStr path;
    EXPECT_EQ(FindCommandProgram(Short(c.command), word, path), c.result);
    // Rows without a path leave the output unchecked.
    if (!c.path.empty()) {
      EXPECT_EQ(Str(path), c.path);
    }
  }
}

TEST(Win32InterpreterTraitsTest, CmdRulesAndNoJobValuesInTheEnvironment) {
  EXPECT_EQ(InterpreterQuoting(), QuotingStyle::kWindowsCmd);
  EXPECT_TRUE(QuotedVariable("HATCHLET_DESCRIPTION").Empty());
}

}  // namespace
}  // namespace hatchlet
