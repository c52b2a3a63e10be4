// The host backend's judgements for hatchlet-check: what a flag file is and whether it could be
// held, told from the entry and its directory without creating or locking anything, and the
// program that /bin/sh would start for a command, looked for along PATH.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "scratch_dir.h"
#include "test_text.h"
#include "unprivileged.h"

namespace hatchlet {
namespace {

// Each flag test builds real entries in a scratch directory that is also the current directory, so
// plain relative names reach them, then compares the backend's answer with a table of expected
// facts. Checks that hang on permission bits run through AsUnprivilegedUser, because root passes
// those bits by. The command tests further down work the same way, with PATH pointed at a scratch
// bin. Entries, modes and owners must be in place before a table is judged, and some are changed
// between tables.
class LookAtFlagFileTest : public ScratchDirTest {};

TEST_F(LookAtFlagFileTest, TellsWhatHoldingTheFlagWouldMeetWithoutMakingIt) {
  MakeDir("flags");
  MakeDir("a_dir");
  Put("old.flg", "");
  Put("full.flg", "data");
  Put("plain", "");
  Put("job.zip", "archive");
  // Gives the archive two names, so linked.flg is a regular file whose link count is 2.
  ASSERT_EQ(link("job.zip", "linked.flg"), 0);
  // One symlink leads to a good flag file and one to nothing. Both rows expect kNotAFile with
  // exists true, so the entry itself is judged and not its target.
  ASSERT_EQ(symlink("old.flg", "link.flg"), 0);
  ASSERT_EQ(symlink("nowhere", "dangling.flg"), 0);
  ASSERT_EQ(mkfifo("fifo.flg", 0600), 0);
  // Modes are set outright so that the umask cannot decide others_may_read: 0644 has the read bit
  // for others, 0660 has not.
  ASSERT_EQ(chmod("old.flg", 0660), 0);
  ASSERT_EQ(chmod("full.flg", 0644), 0);
  ASSERT_EQ(chmod("job.zip", 0660), 0);
  struct Case {
    std::string name;
    EmptyFileVerdict verdict;
    bool exists;
    bool not_empty;
    bool others_may_read;
  };
  // Content does not spoil the verdict: full.flg can still be held and only not_empty tells of its
  // data. In plain/new.flg the parent is a regular file, which counts as no directory. The last
  // name is built with its length, 8, because a C string would end at "nul" and lose the rest.
  const std::vector<Case> cases = {
      {"new.flg", EmptyFileVerdict::kCanBeMade, false, false, false},
      {"flags/new.flg", EmptyFileVerdict::kCanBeMade, false, false, false},
      {dir_ + "/flags/new.flg", EmptyFileVerdict::kCanBeMade, false, false, false},
      // Right under the root: its directory is "/", there all the same.
      {"/hatchlet-no-such-flag.flg",
       RunningAsRoot() ? EmptyFileVerdict::kCanBeMade : EmptyFileVerdict::kDirectoryNotWritable,
       false, false, false},
      {"old.flg", EmptyFileVerdict::kCanBeMade, true, false, false},
      {"full.flg", EmptyFileVerdict::kCanBeMade, true, true, true},
      {"linked.flg", EmptyFileVerdict::kSecondLink, true, true, false},
      {"missing/new.flg", EmptyFileVerdict::kNoDirectory, false, false, false},
      {"plain/new.flg", EmptyFileVerdict::kNoDirectory, false, false, false},
      {"a_dir", EmptyFileVerdict::kNotAFile, true, false, false},
      {"link.flg", EmptyFileVerdict::kNotAFile, true, false, false},
      {"dangling.flg", EmptyFileVerdict::kNotAFile, true, false, false},
      {"fifo.flg", EmptyFileVerdict::kNotAFile, true, false, false},
      {"/dev/null", EmptyFileVerdict::kNotAFile, true, false, false},
      {std::string("nul\0byte", 8), EmptyFileVerdict::kNotAFile, false, false, false},
  };
  // Taken after the setup, so an entry left behind by any of the looks below makes the second
  // listing differ.
  std::string before = Listing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlagFacts facts = LookAtFlagFile(Short(c.name));
    EXPECT_EQ(facts.verdict, c.verdict);
    EXPECT_EQ(facts.exists, c.exists);
    EXPECT_EQ(facts.not_empty, c.not_empty);
    EXPECT_EQ(facts.others_may_read, c.others_may_read);
  }
  EXPECT_EQ(Listing(), before);
  EXPECT_EQ(Get("old.flg"), "");
}

// Who holds a lock on the flag, as the check may ask without taking one.
TEST_F(LookAtFlagFileTest, TellsWhoHoldsTheFlag) {
  Put("job.flg", "");
  EXPECT_EQ(LookAtFlagFile("job.flg").lock, FlagLockHolder::kNone);
  // A flag that does not exist has no holder, which is told apart from one whose lock cannot be
  // asked about.
  EXPECT_EQ(LookAtFlagFile("new.flg").lock, FlagLockHolder::kNone);
  struct Case {
    const char* name;
    int open_mode;
    short lock;
    FlagLockHolder holder;
  };
  // fcntl grants a write lock only on a descriptor open for writing and a read lock only on one
  // open for reading, hence the open mode in each row.
  const Case kCases[] = {
      {"a run's write lock", O_WRONLY, F_WRLCK, FlagLockHolder::kRun},
      {"a reader's read lock", O_RDONLY, F_RDLCK, FlagLockHolder::kReader},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    int fd = open("job.flg", c.open_mode);
    ASSERT_GE(fd, 0);
    // Zeroed start and length cover the whole file, even an empty one, and the lock commands for
    // open file descriptions require a zero l_pid.
    struct flock lock {};
    lock.l_type = c.lock;
    lock.l_whence = SEEK_SET;
    // This lock belongs to the open file description, not to the process, so a query from this
    // same process sees it as a conflict. An ordinary F_SETLK lock would not show up to its own
    // process.
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
    EXPECT_EQ(LookAtFlagFile("job.flg").lock, c.holder);
    // Closing the only descriptor drops the lock, so the next row starts with a free flag.
    close(fd);
  }
  ASSERT_EQ(chmod("job.flg", 0), 0);
  AsUnprivilegedUser(dir_, [] {
    EXPECT_EQ(LookAtFlagFile("job.flg").lock, FlagLockHolder::kUnknown);  // cannot be read
  });
}

// Mode 0555 lets the user search the directory but add no name to it, and 0444 lets the flag be
// read but not written. The two refusals have verdicts of their own.
TEST_F(LookAtFlagFileTest, PermissionsAreThoseOfTheRunsUser) {
  MakeDir("ro");
  Put("ro.flg", "");
  ASSERT_EQ(chmod("ro", 0555), 0);
  ASSERT_EQ(chmod("ro.flg", 0444), 0);
  AsUnprivilegedUser(dir_, [] {
    EXPECT_EQ(LookAtFlagFile("ro/new.flg").verdict, EmptyFileVerdict::kDirectoryNotWritable);
    EXPECT_EQ(LookAtFlagFile("ro.flg").verdict, EmptyFileVerdict::kFileNotWritable);
  });
  chmod("ro", 0755);
}

// The run's first look: a flag that another user could have planted, and an entry that is not a
// regular file with one name, never give a date that could count as sent.
TEST_F(LookAtFlagFileTest, FirstLookGivesADateOnlyWhereNoOtherUserCouldPlantTheFlag) {
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  // Access and modification time, the same for every flag, so the date read from one of them
  // serves as the expected value for all.
  const timespec day[2] = {{1565157904, 0}, {1565157904, 0}};  // 2019-08-07
  for (const char* d : {"own", "open", "sticky", "theirs"}) {
    MakeDir(d);
    ASSERT_EQ(chmod(d, 0755), 0);  // whatever the umask
  }
  for (const char* f : {"own/job.flg", "open/job.flg", "sticky/job.flg", "theirs/job.flg"}) {
    Put(f, "");
    ASSERT_EQ(utimensat(AT_FDCWD, f, day, 0), 0);
  }
  ASSERT_EQ(chmod("open", 0777), 0);
  // The sticky bit limits who may remove or rename entries, not who may create them, so this
  // directory must be judged like the 0777 one.
  ASSERT_EQ(chmod("sticky", 01777), 0);
  MakeDir("own/a_dir");
  ASSERT_EQ(link("own/job.flg", "own/linked.flg"), 0);
  ASSERT_EQ(symlink("job.flg", "own/link.flg"), 0);
  ASSERT_EQ(mkfifo("own/fifo.flg", 0600), 0);
  // Read through FileDate, so the expected value follows the local time zone. Were it
  // kMissingFile, rows with and without a date could not be told apart.
  const PackedFileTime dated = FileDate("theirs/job.flg");
  ASSERT_NE(dated, kMissingFile);
  struct Case {
    std::string name;
    FlagPlace place;
    bool has_date;
  };
  // kUsable speaks of the place, not of a flag being there: own/new.flg is usable and has no date.
  // The flags in open and sticky do carry a date on disk, which must be withheld.
  std::vector<Case> cases = {
      {"own/new.flg", FlagPlace::kUsable, false},
      {"open/job.flg", FlagPlace::kDirectoryOpenToAll, false},
      {"open/new.flg", FlagPlace::kDirectoryOpenToAll, false},
      {"sticky/job.flg", FlagPlace::kDirectoryOpenToAll, false},
      {"own/a_dir", FlagPlace::kNotAFile, false},
      {"own/link.flg", FlagPlace::kNotAFile, false},
      {"own/fifo.flg", FlagPlace::kNotAFile, false},
      {"/dev/null", FlagPlace::kNotAFile, false},
      {"own/linked.flg", FlagPlace::kSecondLink, false},
  };
  auto judge = [&](const std::vector<Case>& rows) {
    for (const Case& c : rows) {
      SCOPED_TRACE(c.name);
      FlagEntry entry = FirstLookAtFlag(Short(c.name));
      EXPECT_EQ(entry.place, c.place);
      EXPECT_EQ(entry.date, c.has_date ? dated : kMissingFile);
    }
  };
  judge(cases);
  // Until now own/job.flg had two names and would itself have been a second link. With one name
  // left it can give its date below.
  ASSERT_EQ(unlink("own/linked.flg"), 0);
  // Root's directories and the run's own are trusted; another user's is not.
  if (RunningAsRoot()) {
    ASSERT_EQ(chown("theirs", kNobody, kNogroup), 0);
    judge({{"theirs/job.flg", FlagPlace::kDirectoryOfAnotherUser, false},
           {"own/job.flg", FlagPlace::kUsable, true}});
    // The unprivileged user is kNobody, so the directory needs yet another owner to count as
    // someone else's.
    ASSERT_EQ(chown("theirs", kNobody - 1, kNogroup), 0);
    AsUnprivilegedUser(dir_, [&] {
      judge({{"theirs/job.flg", FlagPlace::kDirectoryOfAnotherUser, false},
             {"own/job.flg", FlagPlace::kUsable, true},         // root's
             {dir_ + "/new.flg", FlagPlace::kUsable, false}});  // the run's own
    });
    // Back to root, so that the closing rows hold for root as they do for an ordinary user, who
    // owned both directories all along.
    ASSERT_EQ(chown("theirs", 0, 0), 0);
  }
  judge({{"theirs/job.flg", FlagPlace::kUsable, true}, {"own/job.flg", FlagPlace::kUsable, true}});
}

class FindCommandProgramTest : public ScratchDirTest {
 protected:
  // The base fixture comes first because the files and the new PATH are made in its directory. The
  // old PATH is copied into a string, as setenv may invalidate what getenv returned.
  void SetUp() override {
    ScratchDirTest::SetUp();
    const char* path = std::getenv("PATH");
    old_path_ = path != nullptr ? path : "";
    MakeDir("bin");
    Put("bin/post", "#!/bin/sh\n");
    Put("bin/notes", "");
    Put("runme", "#!/bin/sh\n");
    Put("bin/my tool", "#!/bin/sh\n");
    // The mode alone sets post apart from notes: both lie along PATH, but only post has execute
    // bits.
    chmod("bin/post", 0755);
    chmod("bin/notes", 0644);
    chmod("runme", 0755);
    chmod("bin/my tool", 0755);
    // The first entry does not exist, so each program found along PATH proves that the search goes
    // on past a missing directory.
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
  // The word is what remains once the shell's syntax is taken off: LANG=C and TZ=UTC are skipped
  // as assignments, 'po'st joins to post, and the bar ends the word in post|tee. A directory such
  // as ./bin is not executable whatever its mode. A name with a slash is not sought along PATH, so
  // ./missing still tells its path.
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
    // An empty expected word or path means that the row makes no claim about it, not that the
    // result must be empty.
    if (!c.word.empty()) {
      EXPECT_EQ(Str(word), c.word);
    }
    // "/bin/post" gets the scratch directory put before it, while "./runme" is compared as it
    // stands.
    std::string expected = c.path.empty() || c.path[0] != '/' ? c.path : dir_ + c.path;
    if (!c.path.empty()) {
      EXPECT_EQ(Str(path), expected);
    }
  }
}

TEST_F(FindCommandProgramTest, AnEmptyEntryOfPathIsTheCurrentDirectory) {
  // After bin come two empty entries. As runme is not in bin, only an empty entry can find it, and
  // the path told starts with "./".
  setenv("PATH", (dir_ + "/bin::").c_str(), 1);
  ShortStr word;
  ShortStr path;
  EXPECT_EQ(FindCommandProgram("runme", word, path), ProgramSearch::kFound);
  EXPECT_EQ(Str(path), "./runme");
}

TEST(InterpreterTraitsTest, TheHostShellGetsTheJobsValuesInItsEnvironment) {
  EXPECT_EQ(InterpreterQuoting(), QuotingStyle::kPosixShell);
  // Inside double quotes the shell expands the variable but does not split the value or match it
  // against file names, so a description with blanks stays one argument.
  EXPECT_EQ(Str(QuotedVariable("HATCHLET_DESCRIPTION")), "\"$HATCHLET_DESCRIPTION\"");
}

}  // namespace
}  // namespace hatchlet
