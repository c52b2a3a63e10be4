// The DPMI build over its stand-in of DOS services: its command tail without quoting, the
// environment matched in upper case, full paths in upper case, only regular files opened and
// dated as asked, a date and time read in two calls that still belong together, no job locks,
// the interpreter's path and tail limits and 16-bit exit codes, 16-bit numbers, and a leak meter
// that samples the free heap.
#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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
