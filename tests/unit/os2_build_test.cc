// The OS2 build over its stand-in of DOSCALLS: how it reads its command line and environment,
// forms full paths, opens only regular files and dates them, reads its clock, locks jobs with
// DosSetFileLocks on their flag files, runs the interpreter and reports its exit code, and how
// wide its numbers are.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#define INCL_DOS
#include <os2.h>

#include "diag/diag.h"
#include "platform/platform.h"
#include "standin_support.h"
#include "test_text.h"
#include "text/text.h"

namespace hatchlet {
namespace {

using standin_test::Dos;

class Os2BuildTest : public standin_test::StandinTest {
 protected:
  void Start(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    Restart(args, env);
    StartRunTime(0, nullptr, nullptr);
  }
};

TEST_F(Os2BuildTest, CommandLineIsSplitByTheWin32Rules) {
  Start({"a", "\"b  c\"", "\"\"", "d\"e f\"g"}, {});
  EXPECT_EQ(ArgumentCount(), 3);
  EXPECT_EQ(Str(Argument(1)), "a");
  EXPECT_EQ(Str(Argument(2)), "b  c");
  EXPECT_EQ(Str(Argument(3)), "de fg");
  EXPECT_EQ(Str(Argument(4)), "");
}

TEST_F(Os2BuildTest, ProgramFileIsTheModuleOnDriveZ) {
  Start({}, {});
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(Str(Argument(0)), Dos(std::string(exe, static_cast<size_t>(n))));
  std::string dir = Str(ProgramDirectory());
  EXPECT_EQ(dir.back(), '\\');
  EXPECT_EQ(dir, Str(Argument(0)).substr(0, dir.size()));
}

TEST_F(Os2BuildTest, EnvironmentNamesMatchInAnyCase) {
  Start({}, {"ComSpec=mixed", "lower=small", "PATHX=longer"});
  EXPECT_EQ(Str(EnvValue("COMSPEC")), "mixed");
  EXPECT_EQ(Str(EnvValue("LOWER")), "small");
  EXPECT_EQ(Str(EnvValue("PATH")), "");  // a longer name is another name
  EXPECT_EQ(Str(EnvValue("none")), "");
}

TEST_F(Os2BuildTest, FullPathsKeepTheirCase) {
  std::string d = Dos(dir_);
  EXPECT_EQ(Str(FullPath("Sub\\..\\File.Txt")), d + "\\File.Txt");
  EXPECT_EQ(Str(FullPath("")), d);  // no trailing backslash below the root
  EXPECT_EQ(Str(FullPath("\\")), "Z:\\");
  EXPECT_EQ(Str(FullPath("z:/One/Two")), "Z:\\One\\Two");
}

TEST_F(Os2BuildTest, FileDatesOfEntriesInAnyCase) {
  std::filesystem::create_directory(dir_ + "/Dir");
  Put("file.txt", "");
  EXPECT_NE(FileDate("FILE.TXT"), kMissingFile);
  EXPECT_EQ(PlatformStatus.system, 0);
  EXPECT_TRUE(IsToday(UnpackFileTime(FileDate("dir"))));
  EXPECT_EQ(FileDate("none.txt"), kMissingFile);
  EXPECT_NE(PlatformStatus.system, 0);
}

// OS/2's search: names as the file system keeps them, matched in any letter case, '*' any run
// of bytes, dots among them, '?' exactly one.
TEST_F(Os2BuildTest, SeriesMasksMatchAsDosFindFirstMatches) {
  const standin_test::MaskRow kRows[] = {
      {"nodelist.*", "NODELIST.003;nodelist.362;nodelist.a12;"},
      {"NODELIST.3?2", "nodelist.362;"},
      {"nodelist.3??", "nodelist.362;"},
      {"nodelist.??", ""},
      {"readme?", ""},
      {"*", "NODELIST.003;longername.txt;nodelist.362;nodelist.a12;readme;"},
      {"*.*", "NODELIST.003;longername.txt;nodelist.362;nodelist.a12;readme;"},
      {"n*2", "nodelist.362;nodelist.a12;"},
      {"*.txt", "longername.txt;"},
      {"longer*.TXT", "longername.txt;"},
      {"README", "readme;"},
      {"Z:\\none\\*", ""},
  };
  ExpectSeriesRows(kRows, std::size(kRows));
  // A plain name is found as a reader opens it: a symlink's date is its target's, though a
  // search by a mask lists no symlink.
  EXPECT_EQ(FileDate("nodelist.LNK"), PackFileTime({2023, 12, 28, 8, 0, 0}));
}

// DosFindFirst gives as many entries at once as it is asked for and as fit, DosFindNext the
// rest; directories and hidden entries only when asked for; a handle until it is closed.
TEST_F(Os2BuildTest, DosFindFirstGivesEntriesByTheCountAndTheAttributes) {
  for (const char* name : {"a1", "a2", "a3", "a4", "a5", ".a6"}) Put(name, "");
  MakeDir("a7");
  MakeDir("long");
  for (char i = '1'; i <= '5'; ++i) Put("long/l" + std::string(1, i) + std::string(100, 'x'), "");
  // The names that came, each cut to 3 bytes, sorted, and how many came with each call.
  auto all = [](const char* mask, ULONG attributes, ULONG per_call, ULONG buffer_size) {
    alignas(FILEFINDBUF3) char buffer[8 * sizeof(FILEFINDBUF3)];
    std::vector<std::string> seen;
    std::string counts;
    HDIR search = HDIR_CREATE;
    ULONG count = per_call;
    APIRET rc = DosFindFirst(mask, &search, attributes, buffer, buffer_size, &count, FIL_STANDARD);
    if (rc != NO_ERROR) return "#" + std::to_string(rc);
    while (rc == NO_ERROR) {
      counts += (counts.empty() ? "" : ",") + std::to_string(count);
      const auto* found = reinterpret_cast<const FILEFINDBUF3*>(buffer);
      for (ULONG i = 0; i < count; ++i) {
        seen.push_back(std::string(found->achName, found->cchName).substr(0, 3));
        EXPECT_EQ(found->oNextEntryOffset == 0, i + 1 == count);
        found = reinterpret_cast<const FILEFINDBUF3*>(reinterpret_cast<const char*>(found) +
                                                      found->oNextEntryOffset);
      }
      count = per_call;
      rc = DosFindNext(search, buffer, buffer_size, &count);
    }
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    EXPECT_EQ(DosFindClose(search), NO_ERROR);
    EXPECT_EQ(DosFindClose(search), ERROR_INVALID_HANDLE);
    std::sort(seen.begin(), seen.end());
    std::string listed;
    for (const std::string& name : seen) listed += name + ";";
    return listed + " in " + counts;
  };
  const ULONG kFiles = FILE_READONLY | FILE_ARCHIVED;
  const ULONG kRoom = 8 * sizeof(FILEFINDBUF3);
  EXPECT_EQ(all("a*", kFiles, 1, kRoom), "a1;a2;a3;a4;a5; in 1,1,1,1,1");
  EXPECT_EQ(all("a*", kFiles, 3, kRoom), "a1;a2;a3;a4;a5; in 3,2");
  EXPECT_EQ(all("a*", kFiles, 100, kRoom), "a1;a2;a3;a4;a5; in 5");
  // A buffer that holds one of the longest entries holds two of these: what does not fit comes
  // with the next call.
  EXPECT_EQ(all("long\\*", kFiles, 100, sizeof(FILEFINDBUF3)), "l1x;l2x;l3x;l4x;l5x; in 2,2,1");
  EXPECT_EQ(all("a*", kFiles | FILE_DIRECTORY, 4, kRoom), "a1;a2;a3;a4;a5;a7; in 4,2");
  EXPECT_EQ(all("a*", kFiles | MUST_HAVE_DIRECTORY | FILE_DIRECTORY, 4, kRoom), "a7; in 1");
  // The host's dot files are hidden.
  EXPECT_EQ(all("*a6", kFiles, 4, kRoom), "#18");
  EXPECT_EQ(all("*a6", kFiles | FILE_HIDDEN, 4, kRoom), ".a6; in 1");

  // Each search holds a handle until it is closed; the system has a limited number of them.
  std::vector<HDIR> held;
  APIRET rc = NO_ERROR;
  while (rc == NO_ERROR && held.size() < 100) {
    HDIR search = HDIR_CREATE;
    FILEFINDBUF3 found{};
    ULONG count = 1;
    rc = DosFindFirst("a*", &search, kFiles, &found, sizeof found, &count, FIL_STANDARD);
    if (rc == NO_ERROR) held.push_back(search);
  }
  EXPECT_EQ(rc, ERROR_TOO_MANY_OPEN_FILES);
  EXPECT_LT(held.size(), 100u);
  // A search that cannot be made is the system's error, and gives no matches.
  GrowableArray<FileMatch> matches;
  FindFileMatches("a*", matches);
  EXPECT_EQ(PlatformStatus.system, static_cast<int32_t>(ERROR_TOO_MANY_OPEN_FILES));
  EXPECT_EQ(matches.Count(), 0);
  for (HDIR search : held) EXPECT_EQ(DosFindClose(search), NO_ERROR);
  // FindFileMatches closes its own: it can search again and again.
  for (int i = 0; i < 50; ++i) {
    GrowableArray<FileMatch> again;
    FindFileMatches("a*", again);
    ASSERT_EQ(PlatformStatus.system, 0) << i;
    ASSERT_EQ(again.Count(), 5) << i;
  }
}

// A series longer than one call's entries comes whole.
TEST_F(Os2BuildTest, SeriesOfManyFilesComesWhole) {
  for (int i = 0; i < 70; ++i) Put("s" + std::to_string(100 + i) + ".txt", "");
  GrowableArray<FileMatch> matches;
  FindFileMatches("S*.TXT", matches);
  EXPECT_EQ(PlatformStatus.system, 0);
  EXPECT_EQ(matches.Count(), 70);
}

// OS/2 keeps no date of a file's arrival but its last write's.
TEST_F(Os2BuildTest, ArrivalDateIsTheModificationDate) {
  Put("new.txt", "");
  struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "new.txt", old_times, 0), 0);
  EXPECT_EQ(FileArrivalDate("NEW.TXT"), FileDate("new.txt"));
  EXPECT_FALSE(IsToday(UnpackFileTime(FileArrivalDate("new.txt"))));
  EXPECT_EQ(FileArrivalDate("none.txt"), kMissingFile);
}

TEST_F(Os2BuildTest, ChildExitCodeIsTheResultOrMinusOneForAnAbnormalEnd) {
  struct Row {
    const char* body;
    int32_t code;
  } rows[] = {
      {"exit 0\n", 0},         {"exit 3\n", 3},        {"kill -KILL $$\n", -1},
      {"kill -SEGV $$\n", -1}, {"kill -INT $$\n", -1},
  };
  for (const Row& row : rows) {
    Start({}, {"COMSPEC=" + Script("cmd.sh", row.body)});
    ProcessorEnd end = RunCommandInterpreter("job");
    EXPECT_EQ(end.start_error.system, 0) << row.body;
    EXPECT_EQ(end.exit_code, row.code) << row.body;
  }
  Start({}, {"COMSPEC=" + Dos(dir_ + "/none.exe")});
  ProcessorEnd end = RunCommandInterpreter("job");
  EXPECT_EQ(end.start_error.system, static_cast<int32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(end.exit_code, -1);
}

TEST_F(Os2BuildTest, InterpreterGetsTheWholeTailOf255Bytes) {
  EXPECT_EQ(MaxCommandLength(), 247);
  Start({}, {"COMSPEC=" + Script("cmd.sh", "printf '%s' \"$*\" > tail\n")});
  std::string command = "proc " + std::string(242, 'x');
  ProcessorEnd end = RunCommandInterpreter(ShortStr(command.data(), command.size()));
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(Get("tail"), "/c " + command + " >NUL");
}

TEST_F(Os2BuildTest, NumbersKeep32Bits) {
  EXPECT_EQ(TextToInt("65558"), 65558);
  EXPECT_EQ(TextToInt("-65536"), -65536);
  EXPECT_EQ(WeekdayOf("65539"), 255);
}

// Another process that holds the flag file as a run does, or locks it shared as a reader may,
// tells whether it could, and keeps it until it is told to let go or is killed.
class FlagHolder {
 public:
  enum Kind { kRun, kReader };
  FlagHolder(const char* flag, Kind kind) {
    if (pipe(answer_) != 0 || pipe(order_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(answer_[0]);
      close(order_[1]);
      Say(Take(flag, kind) ? 'y' : 'n');
      char order = 0;
      if (read(order_[0], &order, 1) == 1) ReleaseHeldFlag();
      Say('u');
      _exit(0);
    }
    close(answer_[1]);
    close(order_[0]);
    took_ = Hear() == 'y';
  }
  ~FlagHolder() {
    Kill();
    close(answer_[0]);
    close(order_[1]);
  }
  bool took() const { return took_; }
  void LetGo() {
    if (write(order_[1], "g", 1) == 1) Hear();
  }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  static bool Take(const char* flag, Kind kind) {
    if (kind == kRun) return HoldFlagFile(flag) == FlagHold::kHeld;
    HFILE file = 0;
    ULONG action = 0;
    FILELOCK whole = {0, 0x7FFFFFFF};
    return DosOpen(flag, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                   OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr) == NO_ERROR &&
           DosSetFileLocks(file, nullptr, &whole, 0, LOCK_SHARED) == NO_ERROR;
  }
  void Say(char c) {
    if (write(answer_[1], &c, 1) != 1) _exit(1);
  }
  char Hear() {
    char c = 0;
    return read(answer_[0], &c, 1) == 1 ? c : 0;
  }

  int answer_[2] = {-1, -1};
  int order_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool took_ = false;
};

TEST_F(Os2BuildTest, FlagHeldByAnotherRunIsRefusedAtOnce) {
  Put("job.flg", "");
  FlagHolder holder("job.flg", FlagHolder::kRun);
  ASSERT_TRUE(holder.took());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(HoldFlagFile("job.flg"), FlagHold::kHeldByRun);
  EXPECT_EQ(HoldFlagFile("JOB.FLG"), FlagHold::kHeldByRun);  // one file in any letter case
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(HoldFlagFile("other.flg"), FlagHold::kHeld);
  ReleaseHeldFlag();
  holder.LetGo();
  EXPECT_EQ(HoldFlagFile("job.flg"), FlagHold::kHeld);
  ReleaseHeldFlag();
  EXPECT_EQ(Get("job.flg"), "");
}

TEST_F(Os2BuildTest, FlagLockGoesWithTheProcessThatHeldIt) {
  FlagHolder holder("job.flg", FlagHolder::kRun);
  ASSERT_TRUE(holder.took());
  EXPECT_EQ(HoldFlagFile("job.flg"), FlagHold::kHeldByRun);
  holder.Kill();
  // What the killed run made for the lock is there still, dated as never sent.
  ASSERT_EQ(HoldFlagFile("job.flg"), FlagHold::kHeld);
  EXPECT_EQ(HeldFlagDate(), PackFileTime({1980, 1, 1, 0, 0, 0}));
  ReleaseHeldFlag();
}

// A reader's shared lock is never a run's, and a job is never sent without its lock: it is left
// for a later run, and nothing of it is held or dated.
TEST_F(Os2BuildTest, ReadersSharedLockLeavesTheJob) {
  Put("job.flg", "");
  PackedFileTime before = FileDate("job.flg");
  FlagHolder reader("job.flg", FlagHolder::kReader);
  ASSERT_TRUE(reader.took());
  EXPECT_EQ(HoldFlagFile("job.flg"), FlagHold::kByReader);
  EXPECT_EQ(DateHeldFlag(PackFileTime({2023, 7, 15, 12, 0, 0})), FlagDating::kFailed);
  EXPECT_EQ(FileDate("job.flg"), before);
  reader.Kill();
  EXPECT_EQ(HoldFlagFile("job.flg"), FlagHold::kHeld);
  ReleaseHeldFlag();
}

TEST_F(Os2BuildTest, FlagFilesAreHeldAndDated) { ExpectFlagFilesHeldAndDated(); }

TEST_F(Os2BuildTest, OnlyRegularFilesOpen) { ExpectOnlyRegularFilesOpen(); }

TEST_F(Os2BuildTest, FlagFilesAreDatedAsAsked) { ExpectFlagFilesDatedAsAsked(); }

TEST_F(Os2BuildTest, ErrorCopyLivesAtTheRootOfTheProgramsDrive) {
  ExpectErrorCopyAtTheRootOfTheProgramsDrive();
}

// The run's own error copy: its name at the root of drive Z:, where the stand-in keeps the
// program.
TEST_F(Os2BuildTest, ErrorCopyOfARunIsAtTheRootOfTheProgramsDrive) {
  Start({}, {});
  ShortStr saved = ProgramDir;
  ProgramDir = ProgramDirectory();
  ShortStr path;
  EXPECT_TRUE(ErrorCopyPath(ErrorCopyName, path));
  EXPECT_EQ(Str(path), "Z:\\_error!_.zq$");
  ProgramDir = saved;
}

// Full names come from DosQueryPathInfo, which gives up to CCHMAXPATH bytes: one of 256 to 259
// bytes comes cut, a longer one not at all.
TEST_F(Os2BuildTest, FullPathsLongerThan255BytesDoNotFit) {
  std::string prefix = Dos(dir_) + "\\";
  ASSERT_LT(prefix.size(), 200u);
  for (size_t total : {255u, 256u, 259u, 260u, 270u}) {
    std::string name(total - prefix.size(), 'n');
    ShortStr full;
    EXPECT_EQ(FullPathFits(Short(name), full), total <= 255) << total;
    if (total <= 259) {
      EXPECT_EQ(Str(full), (prefix + name).substr(0, 255)) << total;
    }
  }
}

TEST_F(Os2BuildTest, ArgumentsLongerThan255BytesDoNotFit) {
  std::string fits(255, 'a');
  std::string cut(256, 'b');
  Start({fits, cut, "\"" + fits + "\""}, {});
  EXPECT_TRUE(ArgumentFits(0));
  EXPECT_TRUE(ArgumentFits(1));
  EXPECT_FALSE(ArgumentFits(2));
  EXPECT_EQ(Str(Argument(2)), cut.substr(0, 255));
  EXPECT_TRUE(ArgumentFits(3));  // its quotes are not part of it
  EXPECT_TRUE(ArgumentFits(4));  // past the last one
}

// One DosGetDateTime gives both: a clock passing midnight between two calls cannot split them.
TEST_F(Os2BuildTest, MomentIsOneReadingOfTheClock) {
  ScriptClock({{2024, 2, 29, 4, 23, 59, 59, 99}, {2024, 3, 1, 5, 0, 0, 0, 1}});
  ClockMoment m = ReadMoment();
  EXPECT_EQ(m.local.year, 2024);
  EXPECT_EQ(m.local.month, 2);
  EXPECT_EQ(m.local.day, 29);
  EXPECT_EQ(m.local.hour, 23);
  EXPECT_EQ(m.local.second, 59);
  EXPECT_EQ(m.weekday, 4);
}

}  // namespace
}  // namespace hatchlet
