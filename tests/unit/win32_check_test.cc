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

TEST_F(Win32JudgeTest, FlagFilesAreJudgedWithoutBeingMade) {
  MakeDir("flags");
  Put("old.flg", "");
  Put("ro.flg", "");
  Put("full.flg", "data");
  Put("job.zip", "archive");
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
      // "/" separates no directory in the build's names, but the system opens flags\new.flg.
      {"flags/new.flg", EmptyFileVerdict::kCanBeMade, false, false},
      {"missing/new.flg", EmptyFileVerdict::kNoDirectory, false, false},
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
    // No lock on a missing file; one on a usable file the check cannot see without taking one.
    bool told = !c.exists && c.verdict != EmptyFileVerdict::kNotAFile;
    bool usable = c.exists && c.verdict == EmptyFileVerdict::kCanBeMade;
    EXPECT_EQ(facts.lock, told     ? FlagLockHolder::kNone
                          : usable ? FlagLockHolder::kCannotTell
                                   : FlagLockHolder::kUnknown);
    EXPECT_FALSE(facts.in_use);
    // Only the missing directory was a call that failed; its reason is the system's own text.
    bool failed = c.verdict == EmptyFileVerdict::kNoDirectory;
    EXPECT_EQ(facts.why.system, failed ? ERROR_FILE_NOT_FOUND : 0);
    EXPECT_EQ(SystemReason(facts.why).Empty(), !failed);
  }
  EXPECT_EQ(Listing(), before);
  SetFileAttributesA("ro.flg", FILE_ATTRIBUTE_NORMAL);
}

// Another program's handle: one that shares no writing is met as the run's open meets it; a
// lock on the file is not seen, and the look takes none. Nothing of the file changes.
TEST_F(Win32JudgeTest, FlagOpenInAnotherProgramIsInUseAndItsLockCannotBeTold) {
  Put("job.flg", "");
  struct Case {
    const char* name;
    DWORD access;
    DWORD share;
    bool lock;
    bool in_use;
  };
  const DWORD every = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const Case cases[] = {
      {"read, sharing reading alone (a backup tool)", GENERIC_READ, FILE_SHARE_READ, false, true},
      {"written, sharing nothing (an editor)", GENERIC_WRITE, 0, false, true},
      {"read, sharing reading and writing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false,
       false},
      {"written under another run's exclusive lock", GENERIC_WRITE, every, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string before = Listing();
    HANDLE other = CreateFileA("job.flg", c.access, c.share, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    OVERLAPPED from_start = {};
    if (c.lock) {
      ASSERT_TRUE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                             MAXDWORD, MAXDWORD, &from_start));
    }
    FILETIME written_before;
    ASSERT_TRUE(GetFileTime(other, nullptr, nullptr, &written_before));
    FlagFacts facts = LookAtFlagFile("job.flg");
    EXPECT_EQ(facts.in_use, c.in_use);
    EXPECT_EQ(facts.verdict, EmptyFileVerdict::kCanBeMade);
    EXPECT_EQ(facts.lock, FlagLockHolder::kCannotTell);
    // The other's lock still stands: the look took none, and let nothing go.
    if (c.lock) {
      EXPECT_EQ(HoldFlagFile("job.flg"), FlagHold::kHeldByRun);
    }
    FILETIME written_after;
    ASSERT_TRUE(GetFileTime(other, nullptr, nullptr, &written_after));
    EXPECT_EQ(CompareFileTime(&written_before, &written_after), 0);
    CloseHandle(other);
    EXPECT_EQ(Listing(), before);
    EXPECT_EQ(Get("job.flg"), "");
  }
}

// COMSPEC as the run names it: unset, naming no file, a directory or a file that is no program
// image, or naming the interpreter.
TEST_F(Win32JudgeTest, InterpreterIsLookedForAsCOMSPECNamesIt) {
  MakeDir("tools");
  Put("tools\\shell.exe", "MZ");
  Put("tools\\notes.exe", "notes\r\n");
  char old[1024];
  DWORD n = GetEnvironmentVariableA("COMSPEC", old, sizeof old);
  ASSERT_TRUE(n > 0 && n < sizeof old);
  struct Case {
    const char* value;  // nullptr: unset
    InterpreterSearch search;
  };
  const Case cases[] = {
      {nullptr, InterpreterSearch::kNotSet},
      {"tools\\none.exe", InterpreterSearch::kNotFound},
      {"tools", InterpreterSearch::kNotFound},
      {"tools\\shell", InterpreterSearch::kNotFound},  // started without a search: no extension
      {"tools\\shell.exe", InterpreterSearch::kFound},
      {"tools\\notes.exe", InterpreterSearch::kNotAProgram},  // CreateProcess starts no text
      {old, InterpreterSearch::kFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
    SetEnvironmentVariableA("COMSPEC", c.value);
    ShortStr path;
    EXPECT_EQ(FindInterpreter(path), c.search);
    EXPECT_EQ(Str(path), c.value != nullptr ? c.value : "");
  }
  SetEnvironmentVariableA("COMSPEC", old);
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
  EXPECT_TRUE(InterpreterStripsOuterQuotes());
  EXPECT_TRUE(QuotedVariable("HATCHLET_DESCRIPTION").Empty());
}

}  // namespace
}  // namespace hatchlet
