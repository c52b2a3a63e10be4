// The OS2 build over its stand-in of DOSCALLS: how it reads its command line and environment,
// forms full paths, runs the interpreter and reports its exit code, and how wide its numbers are.
#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/os2/standin/doscalls.h"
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
  EXPECT_EQ(PlatformStatus, 0);
  EXPECT_TRUE(IsToday(UnpackFileTime(FileDate("dir"))));
  EXPECT_EQ(FileDate("none.txt"), kMissingFile);
  EXPECT_NE(PlatformStatus, 0);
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
    RunCommandInterpreter("job");
    EXPECT_EQ(PlatformStatus, 0) << row.body;
    EXPECT_EQ(ChildExitCode(), row.code) << row.body;
  }
  Start({}, {"COMSPEC=" + Dos(dir_ + "/none.exe")});
  RunCommandInterpreter("job");
  EXPECT_EQ(PlatformStatus, static_cast<int32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(ChildExitCode(), -1);
}

TEST_F(Os2BuildTest, InterpreterGetsTheWholeTailOf255Bytes) {
  EXPECT_EQ(MaxCommandLength(), 247);
  Start({}, {"COMSPEC=" + Script("cmd.sh", "printf '%s' \"$*\" > tail\n")});
  std::string command = "proc " + std::string(242, 'x');
  RunCommandInterpreter(ShortStr(command.data(), command.size()));
  EXPECT_EQ(ChildExitCode(), 0);
  EXPECT_EQ(Get("tail"), "/c " + command + " >NUL");
}

TEST_F(Os2BuildTest, NumbersKeep32Bits) {
  EXPECT_EQ(TextToInt("65558"), 65558);
  EXPECT_EQ(TextToInt("-65536"), -65536);
  EXPECT_EQ(WeekdayOf("65539"), 255);
}

TEST_F(Os2BuildTest, JobLockKeepsEveryOtherOpenerOutAndGoesWhenDone) {
  ASSERT_TRUE(LockJob("job.flg"));
  std::string lock = Dos(dir_ + "/job.flg.lock");
  pid_t pid = fork();
  if (pid == 0) {
    HFILE file = 0;
    ULONG action = 0;
    _exit(static_cast<int>(DosOpen(lock.c_str(), &file, &action, 0, FILE_NORMAL,
                                   OPEN_ACTION_OPEN_IF_EXISTS,
                                   OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr)));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(ERROR_SHARING_VIOLATION));
  UnlockJob();
  EXPECT_EQ(Get("job.flg.lock"), "<missing>");
}

}  // namespace
}  // namespace hatchlet
