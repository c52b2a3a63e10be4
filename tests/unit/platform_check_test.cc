// The host backend's judgements for hatchlet-check: whether a flag file could be made, told
// from the entry and its directory without creating anything, and the program that /bin/sh
// would start for a command, looked for along PATH.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "scratch_dir.h"
#include "test_text.h"

namespace hatchlet {
namespace {

class JudgeEmptyFileTest : public ScratchDirTest {};

TEST_F(JudgeEmptyFileTest, TellsWhatCreateEmptyFileWouldMeetWithoutMakingIt) {
  MakeDir("flags");
  MakeDir("a_dir");
  Put("old.flg", "");
  Put("plain", "");
  ASSERT_EQ(symlink("old.flg", "link.flg"), 0);
  ASSERT_EQ(symlink("nowhere", "dangling.flg"), 0);
  ASSERT_EQ(mkfifo("fifo.flg", 0600), 0);
  struct Case {
    std::string name;
    EmptyFileVerdict verdict;
  };
  const std::vector<Case> cases = {
      {"new.flg", EmptyFileVerdict::kCanBeMade},
      {"flags/new.flg", EmptyFileVerdict::kCanBeMade},
      {dir_ + "/flags/new.flg", EmptyFileVerdict::kCanBeMade},
      {"old.flg", EmptyFileVerdict::kCanBeMade},
      {"missing/new.flg", EmptyFileVerdict::kNoDirectory},
      {"plain/new.flg", EmptyFileVerdict::kNoDirectory},
      {"a_dir", EmptyFileVerdict::kNotAFile},
      {"link.flg", EmptyFileVerdict::kNotAFile},
      {"dangling.flg", EmptyFileVerdict::kNotAFile},
      {"fifo.flg", EmptyFileVerdict::kNotAFile},
      {"/dev/null", EmptyFileVerdict::kNotAFile},
      {std::string("nul\0byte", 8), EmptyFileVerdict::kNotAFile},
  };
  std::string before = Listing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JudgeEmptyFile(Short(c.name)), c.verdict);
  }
  EXPECT_EQ(Listing(), before);
  EXPECT_EQ(Get("old.flg"), "");
}

TEST_F(JudgeEmptyFileTest, PermissionsAreThoseOfTheRunsUser) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write anything";
  MakeDir("ro");
  Put("ro.flg", "");
  ASSERT_EQ(chmod("ro", 0555), 0);
  ASSERT_EQ(chmod("ro.flg", 0444), 0);
  EXPECT_EQ(JudgeEmptyFile("ro/new.flg"), EmptyFileVerdict::kDirectoryNotWritable);
  EXPECT_EQ(JudgeEmptyFile("ro.flg"), EmptyFileVerdict::kFileNotWritable);
  chmod("ro", 0755);
}

class FindCommandProgramTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    const char* path = std::getenv("PATH");
    old_path_ = path != nullptr ? path : "";
    MakeDir("bin");
    Put("bin/post", "#!/bin/sh\n");
    Put("bin/notes", "");
    Put("runme", "#!/bin/sh\n");
    Put("bin/my tool", "#!/bin/sh\n");
    chmod("bin/post", 0755);
    chmod("bin/notes", 0644);
    chmod("runme", 0755);
    chmod("bin/my tool", 0755);
    setenv("PATH", (dir_ + "/nothing-here:" + dir_ + "/bin").c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    ScratchDirTest::TearDown();
  }
  std::string old_path_;
};

TEST_F(FindCommandProgramTest, LooksAsTheShellLooks) {
  struct Case {
    std::string command;
    ProgramSearch result;
    std::string word;
    std::string path;  // relative to the scratch directory, or "" when none is told
  };
  const std::vector<Case> cases = {
      {"post --echo NEWFILES", ProgramSearch::kFound, "post", "/bin/post"},
      {"  post", ProgramSearch::kFound, "post", "/bin/post"},
      {"exec post x", ProgramSearch::kFound, "post", "/bin/post"},
      {"LANG=C TZ=UTC post x", ProgramSearch::kFound, "post", "/bin/post"},
      {"'po'st x", ProgramSearch::kFound, "post", "/bin/post"},
      {"post|tee log", ProgramSearch::kFound, "post", "/bin/post"},
      {"./runme x", ProgramSearch::kFound, "./runme", "./runme"},
      {"\"my tool\" x", ProgramSearch::kFound, "my tool", "/bin/my tool"},
      {"my\\ tool x", ProgramSearch::kFound, "my tool", "/bin/my tool"},
      {"notes x", ProgramSearch::kNotExecutable, "notes", "/bin/notes"},
      {"./bin x", ProgramSearch::kNotExecutable, "./bin", "./bin"},
      {"runme x", ProgramSearch::kNotFound, "runme", ""},  // not along PATH
      {"./missing", ProgramSearch::kNotFound, "./missing", "./missing"},
      {"echo hello", ProgramSearch::kBuiltIn, "echo", ""},
      {"cd /tmp && post", ProgramSearch::kBuiltIn, "cd", ""},
      {"$HOME/bin/post", ProgramSearch::kNotChecked, "", ""},
      {"\"$TOOL\" x", ProgramSearch::kNotChecked, "", ""},
      {"`which post`", ProgramSearch::kNotChecked, "", ""},
      {"~/bin/post", ProgramSearch::kNotChecked, "", ""},
      {"(post)", ProgramSearch::kNotChecked, "", ""},
      {"", ProgramSearch::kNotChecked, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ShortStr word;
    ShortStr path;
    EXPECT_EQ(FindCommandProgram(Short(c.command), word, path), c.result);
    if (!c.word.empty()) {
      EXPECT_EQ(Str(word), c.word);
    }
    std::string expected = c.path.empty() || c.path[0] != '/' ? c.path : dir_ + c.path;
    if (!c.path.empty()) {
      EXPECT_EQ(Str(path), expected);
    }
  }
}

TEST_F(FindCommandProgramTest, AnEmptyEntryOfPathIsTheCurrentDirectory) {
  setenv("PATH", (dir_ + "/bin::").c_str(), 1);
  ShortStr word;
  ShortStr path;
  EXPECT_EQ(FindCommandProgram("runme", word, path), ProgramSearch::kFound);
  EXPECT_EQ(Str(path), "./runme");
}

TEST(InterpreterTraitsTest, TheHostShellGetsTheJobsValuesInItsEnvironment) {
  EXPECT_EQ(InterpreterQuoting(), QuotingStyle::kPosixShell);
  EXPECT_EQ(Str(QuotedVariable("HATCHLET_DESCRIPTION")), "\"$HATCHLET_DESCRIPTION\"");
}

}  // namespace
}  // namespace hatchlet
