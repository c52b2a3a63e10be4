// The DPMI build over its stand-in of DOS services: its command tail without quoting, the
// environment matched in upper case, full paths in upper case, only regular files opened and
// dated as asked, a date and time read in two calls that still belong together, no job locks,
// the interpreter's path and tail limits and 16-bit exit codes, 16-bit numbers, and a leak meter
// that samples the free heap.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dos_services.h>

#include "diag/diag.h"
#include "platform/platform.h"
#include "standin_support.h"
#include "test_text.h"
#include "text/text.h"

namespace hatchlet {
namespace {

using standin_test::Dos;
using standin_test::Upper;

class DpmiBuildTest : public standin_test::StandinTest {
 protected:
  void Start(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    Restart(args, env);
    StartRunTime(0, nullptr, nullptr);
  }
};

TEST_F(DpmiBuildTest, EveryBlankSeparatesAndQuotesAreOrdinary) {
  Start({"a", "\"b  c\"", "d\te"}, {});
  EXPECT_EQ(ArgumentCount(), 5);
  EXPECT_EQ(Str(Argument(2)), "\"b");
  EXPECT_EQ(Str(Argument(3)), "c\"");
  EXPECT_EQ(Str(Argument(5)), "e");
  EXPECT_EQ(Str(Argument(6)), "");
}

TEST_F(DpmiBuildTest, CommandTailHolds127Bytes) {
  Start({"first", std::string(200, 'x')}, {});
  EXPECT_EQ(ArgumentCount(), 2);
  EXPECT_EQ(Str(Argument(2)), std::string(127 - 6, 'x'));
}

TEST_F(DpmiBuildTest, ProgramFileComesFromTheEnvironmentBlock) {
  Start({}, {"A=1"});
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(Str(Argument(0)), Dos(std::string(exe, static_cast<size_t>(n))));
}

TEST_F(DpmiBuildTest, EnvironmentNamesAreUpperCasedCutTo31AndMatchedExactly) {
  std::string name31 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ_1234";
  Start({}, {"ComSpec=mixed", "lower=small", "UPPER=big", name31 + "=cut", "PATHX=longer"});
  EXPECT_EQ(Str(EnvValue("COMSPEC")), "");  // only names in upper case are found
  EXPECT_EQ(Str(EnvValue("lower")), "");
  EXPECT_EQ(Str(EnvValue("upper")), "big");
  EXPECT_EQ(Str(EnvValue(ShortStr((name31 + "_MORE").c_str()))), "cut");
  EXPECT_EQ(Str(EnvValue("PATH")), "");
}

TEST_F(DpmiBuildTest, FullPathsAreUpperCasedAndTheCurrentDirectoryEndsInABackslash) {
  std::string d = Upper(Dos(dir_));
  EXPECT_EQ(Str(FullPath("Sub\\..\\File.Txt")), d + "\\FILE.TXT");
  EXPECT_EQ(Str(FullPath("")), d + "\\");
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(Str(FullPath("")), "Z:\\");  // the root has its backslash already
}

// Full names come from the long-name truename, which gives up to 260 bytes: one of 256 to 260
// bytes comes cut, a longer one not at all.
TEST_F(DpmiBuildTest, FullPathsLongerThan255BytesDoNotFit) {
  std::string prefix = Upper(Dos(dir_)) + "\\";
  ASSERT_LT(prefix.size(), 200u);
  for (size_t total : {255u, 256u, 260u, 261u, 270u}) {
    std::string name(total - prefix.size(), 'n');
    ShortStr full;
    EXPECT_EQ(FullPathFits(Short(name), full), total <= 255) << total;
    if (total <= 260) {
      EXPECT_EQ(Str(full), Upper(prefix + name).substr(0, 255)) << total;
    }
  }
}

TEST_F(DpmiBuildTest, ChildExitCodeCarriesHowTheChildEndedInItsHighByte) {
  struct Row {
    const char* body;
    int32_t code;
  } rows[] = {
      {"exit 0\n", 0},
      {"exit 3\n", 3},
      {"kill -INT $$\n", 0x0100},   // Ctrl-C
      {"kill -KILL $$\n", 0x0200},  // broken off, as after a critical error
  };
  for (const Row& row : rows) {
    Start({}, {"COMSPEC=" + Script("cmd.sh", row.body)});
    ProcessorEnd end = RunCommandInterpreter("job");
    EXPECT_EQ(end.start_error.system, 0) << row.body;
    EXPECT_EQ(end.exit_code, row.code) << row.body;
  }
  Start({}, {"COMSPEC=" + Dos(dir_ + "/none.exe")});
  ProcessorEnd end = RunCommandInterpreter("job");
  EXPECT_EQ(end.start_error.system, 2);
  EXPECT_EQ(end.exit_code, 0xFFFF);
}

TEST_F(DpmiBuildTest, InterpreterPathIsCutTo79BytesAndTheTailTo126) {
  EXPECT_EQ(MaxCommandLength(), 118);
  // A script whose DOS name is exactly 79 bytes; COMSPEC names it with more behind.
  std::string prefix = Dos(dir_ + "/");
  ASSERT_LT(prefix.size(), 70u);
  std::string file = std::string(79 - prefix.size() - 3, 's') + ".sh";
  std::string script = Script(file, "printf '%s' \"$*\" > tail\n");
  ASSERT_EQ(script.size(), 79u);
  Start({}, {"COMSPEC=" + script + "-not-this"});
  std::string command(150, 'y');
  ProcessorEnd end = RunCommandInterpreter(ShortStr(command.c_str()));
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(Get("tail"), "/c " + std::string(123, 'y'));
}

TEST_F(DpmiBuildTest, NumbersAreTheLow16BitsOfTheValueParsed) {
  struct IntRow {
    const char* text;
    int32_t value;
  } ints[] = {{"65558", 22}, {"32767", 32767}, {"32768", -32768}, {"65536", 0},
              {"-1", -1},    {"$FFFF", -1},    {"-65514", 22},    {"x", 0}};
  for (const IntRow& row : ints) EXPECT_EQ(TextToInt(row.text), row.value) << row.text;
  struct DayRow {
    const char* text;
    int day;
  } days[] = {{"65539", 3}, {"-65535", 1}, {"65536", 0}, {"-1", 255}, {"7", 255}, {"Mon", 1}};
  for (const DayRow& row : days) EXPECT_EQ(WeekdayOf(row.text), row.day) << row.text;
}

TEST_F(DpmiBuildTest, LeakMeterFollowsTheFreeHeapNotTheCountedBlocks) {
  MemoryMeter taking;
  taking.Start();
  int32_t counted = HeapInUse();
  void* block = std::malloc(4000);  // past the program's own block counting
  ASSERT_NE(block, nullptr);
  EXPECT_GE(taking.Reading(), 4000);
  EXPECT_EQ(HeapInUse(), counted);
  MemoryMeter giving;
  giving.Start();
  std::free(block);
  EXPECT_LE(giving.Reading(), -4000);
  MemoryMeter balanced;
  balanced.Start();
  delete[] new char[100];
  EXPECT_EQ(balanced.Reading(), 0);
}

TEST_F(DpmiBuildTest, WritingNothingCutsTheFileWhereItsPointerStands) {
  Put("f", "0123456789");
  std::string name = Dos(dir_ + "/f");
  DosRegisters r;
  r.eax = 0x3D00 | kAccessReadWrite;
  r.edx = reinterpret_cast<uintptr_t>(name.c_str());
  Int21(r);
  ASSERT_FALSE(r.carry);
  uintptr_t handle = r.eax;
  r = DosRegisters();
  r.eax = 0x4200;
  r.ebx = handle;
  r.edx = 4;
  Int21(r);
  ASSERT_FALSE(r.carry);
  r = DosRegisters();
  r.eax = 0x4000;
  r.ebx = handle;
  Int21(r);
  ASSERT_FALSE(r.carry);
  r = DosRegisters();
  r.eax = 0x3E00;
  r.ebx = handle;
  Int21(r);
  EXPECT_EQ(Get("f"), "0123");
}

// DOS's search: 8.3 names alone, in upper case, matched in the form of a file control block, in
// which '*' ends its part (what follows it there counts for nothing), '?' takes the padding too,
// a part longer than its field is cut, and "*" has an empty extension.
TEST_F(DpmiBuildTest, SeriesMasksMatchAsFunction4EhMatches) {
  const standin_test::MaskRow kRows[] = {
      {"nodelist.*", "NODELIST.003;NODELIST.362;NODELIST.A12;"},
      {"NODELIST.3?2", "NODELIST.362;"},
      {"nodelist.3??", "NODELIST.362;"},
      {"nodelist.??", ""},
      {"readme?", "README;"},
      {"readme.???", "README;"},
      {"*", "README;"},
      {"*.", "README;"},
      {"*.*", "NODELIST.003;NODELIST.362;NODELIST.A12;README;"},
      {"n*2", ""},
      {"n*2.*", "NODELIST.003;NODELIST.362;NODELIST.A12;"},
      {"nodelist.3*2", "NODELIST.362;"},
      {"nodelistxyz.36*", "NODELIST.362;"},
      {"*.txt", ""},
      {"longer*.txt", ""},
      {"longername.txt", ""},
      {"a.b.*", ""},
      {"README", "README;"},
  };
  ExpectSeriesRows(kRows, std::size(kRows));
  // A plain name is found as the other calls find it, a longer one than 8.3 too, which only a
  // search by a mask cannot see.
  EXPECT_EQ(FileDate("LongerName.txt"), PackFileTime({2024, 7, 15, 12, 0, 58}));
}

// A name that is no DOS name is a failure of the search, not a search that found nothing.
TEST_F(DpmiBuildTest, SearchOnADriveThatIsNotThereFails) {
  GrowableArray<FileMatch> matches;
  FindFileMatches("Y:\\*.*", matches);
  EXPECT_EQ(PlatformStatus.system, errors::kInvalidDrive);
  EXPECT_EQ(matches.Count(), 0);
}

// DOS keeps a search in the transfer area it was started in: two searches of two directories go
// on side by side, each with its own area, and one that has ended stays ended.
TEST_F(DpmiBuildTest, SearchGoesOnFromItsOwnTransferArea) {
  MakeDir("sub");
  for (const char* name : {"a1", "a2", "a3", "sub/b1", "sub/b2"}) Put(name, "");
  MakeDir("a4");
  Put(".a5", "");
  auto begin = [](DosFindData& area, const char* mask, uint16_t attributes) {
    DosRegisters r;
    r.eax = 0x1A00;
    r.edx = reinterpret_cast<uintptr_t>(&area);
    Int21(r);
    r = DosRegisters();
    r.eax = 0x4E00;
    r.ecx = attributes;
    r.edx = reinterpret_cast<uintptr_t>(mask);
    Int21(r);
    return r.carry ? std::string("#") + std::to_string(r.eax) : std::string(area.name);
  };
  auto next = [](DosFindData& area) {
    DosRegisters r;
    r.eax = 0x1A00;
    r.edx = reinterpret_cast<uintptr_t>(&area);
    Int21(r);
    r = DosRegisters();
    r.eax = 0x4F00;
    Int21(r);
    return r.carry ? std::string("#") + std::to_string(r.eax) : std::string(area.name);
  };
  DosFindData a{}, b{};
  std::vector<std::string> as = {begin(a, "a*", 0)};
  std::vector<std::string> bs = {begin(b, "SUB\\B?", 0)};
  for (int i = 0; i < 3; ++i) {
    as.push_back(next(a));
    bs.push_back(next(b));
  }
  std::sort(as.begin(), as.begin() + 3);
  std::sort(bs.begin(), bs.begin() + 2);
  EXPECT_EQ(as, (std::vector<std::string>{"A1", "A2", "A3", "#18"}));
  EXPECT_EQ(bs, (std::vector<std::string>{"B1", "B2", "#18", "#18"}));
  // Directories only when asked for; the host's dot files are no 8.3 names at all.
  std::vector<std::string> with_directories = {begin(a, "A*", kAttrDirectory | kAttrHidden)};
  for (int i = 0; i < 4; ++i) with_directories.push_back(next(a));
  std::sort(with_directories.begin(), with_directories.begin() + 4);
  EXPECT_EQ(with_directories, (std::vector<std::string>{"A1", "A2", "A3", "A4", "#18"}));
  EXPECT_EQ(begin(a, "c*", 0), "#18");
  EXPECT_EQ(begin(a, "nodir\\*", 0), "#3");
}

// DOS keeps one date of a file, its last write's.
TEST_F(DpmiBuildTest, ArrivalDateIsTheModificationDate) {
  Put("new.txt", "");
  struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "new.txt", old_times, 0), 0);
  EXPECT_EQ(FileArrivalDate("NEW.TXT"), FileDate("new.txt"));
  EXPECT_FALSE(IsToday(UnpackFileTime(FileArrivalDate("new.txt"))));
  EXPECT_EQ(FileArrivalDate("none.txt"), kMissingFile);
}

TEST_F(DpmiBuildTest, ReturnCodeIsGivenOutOnce) {
  Start({}, {"COMSPEC=" + Script("cmd.sh", "exit 7\n")});
  ProcessorEnd end = RunCommandInterpreter("job");
  EXPECT_EQ(end.exit_code, 7);
  DosRegisters r;
  r.eax = 0x4D00;
  Int21(r);
  EXPECT_EQ(r.eax & 0xFFFF, 0u);
}

TEST_F(DpmiBuildTest, OnlyRegularFilesOpen) { ExpectOnlyRegularFilesOpen(); }

TEST_F(DpmiBuildTest, FlagFilesAreDatedAsAsked) { ExpectFlagFilesDatedAsAsked(); }

TEST_F(DpmiBuildTest, ErrorCopyLivesAtTheRootOfTheProgramsDrive) {
  ExpectErrorCopyAtTheRootOfTheProgramsDrive();
}

// The run's own error copy: its name at the root of drive Z:, where the stand-in keeps the
// program.
TEST_F(DpmiBuildTest, ErrorCopyOfARunIsAtTheRootOfTheProgramsDrive) {
  Start({}, {"A=1"});
  ShortStr saved = ProgramDir;
  ProgramDir = ProgramDirectory();
  ShortStr path;
  EXPECT_TRUE(ErrorCopyPath(ErrorCopyName, path));
  EXPECT_EQ(Str(path), "Z:\\_error!_.zq$");
  ProgramDir = saved;
}

// DOS runs one program at a time: a flag file is never locked.
TEST_F(DpmiBuildTest, FlagFilesAreHeldWithoutALock) {
  ExpectFlagFilesHeldAndDated();
  ASSERT_EQ(HoldFlagFile("job.flg"), FlagHold::kHeld);
  pid_t other = fork();
  if (other == 0) _exit(HoldFlagFile("job.flg") == FlagHold::kHeld ? 0 : 1);
  int status = -1;
  waitpid(other, &status, 0);
  EXPECT_EQ(status, 0);
  ReleaseHeldFlag();
}

// Time, date and time again come in three calls; when the clock passes midnight between them,
// the moment is the second time on the date read after it.
TEST_F(DpmiBuildTest, MomentsDateBelongsToItsTimeAcrossMidnight) {
  const standin::LocalTime before = {2024, 2, 29, 4, 23, 59, 59, 99};
  const standin::LocalTime after = {2024, 3, 1, 5, 0, 0, 0, 1};
  const standin::LocalTime noon = {2024, 2, 29, 4, 12, 0, 0, 0};
  struct Row {
    const char* what;
    std::vector<standin::LocalTime> readings;  // one a call: time, date, time, date
    DateParts moment;
    int32_t weekday;
  } rows[] = {
      {"no midnight", {noon, noon, noon, noon}, {2024, 2, 29, 12, 0, 0}, 4},
      {"midnight after the date", {before, before, after, after}, {2024, 3, 1, 0, 0, 0}, 5},
      {"midnight before the date", {before, after, after, after}, {2024, 3, 1, 0, 0, 0}, 5},
  };
  for (const Row& row : rows) {
    ScriptClock(row.readings);
    ClockMoment m = ReadMoment();
    EXPECT_EQ(m.local.year, row.moment.year) << row.what;
    EXPECT_EQ(m.local.month, row.moment.month) << row.what;
    EXPECT_EQ(m.local.day, row.moment.day) << row.what;
    EXPECT_EQ(m.local.hour, row.moment.hour) << row.what;
    EXPECT_EQ(m.local.minute, row.moment.minute) << row.what;
    EXPECT_EQ(m.local.second, row.moment.second) << row.what;
    EXPECT_EQ(m.weekday, row.weekday) << row.what;
  }
}

}  // namespace
}  // namespace hatchlet
