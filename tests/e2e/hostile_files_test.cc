// What a hostile local user or an odd layout can put in the program's way: symlinks, FIFOs and
// devices where a flag file goes, names that only fit cut, a program file with an odd name or in
// a directory too deep to name. Nothing of it is written, followed, cut or hung on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "harness.h"
#include "host_runs.h"

namespace e2e {
namespace {

constexpr uid_t kNobody = 65534;

// Runs `plant` in a child process as the user nobody.
void AsNobody(const std::function<bool()>& plant) {
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    _exit(plant() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "planting failed";
}

class HostileFilesTest : public HostRunTest {
 protected:
  std::string FlagJob(const std::string& flag) {
    return Lines({"fileecho NEWFILES", "filename a.zip", "description Daily",
                  "runstring echo sent >> " + box_.HostPath("proc.log"), "flagname " + flag,
                  "when daily"});
  }
};

TEST_F(HostileFilesTest, EntriesPlantedWhereAFlagGoesAreNeverWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "the attack is on a run as root";
  box_.Write("victim", "root's own");
  chmod(box_.HostPath("victim").c_str(), 0600);
  box_.SetAgeDays("victim", 3);
  // A flag directory that another user owns, as on a node that shares one.
  box_.MakeDir("shared");
  ASSERT_EQ(chown(box_.HostPath("shared").c_str(), kNobody, kNobody), 0);
  chmod(box_.HostPath("shared").c_str(), 0755);
  const std::string shared = box_.HostPath("shared/");
  const std::string victim = box_.HostPath("victim");
  const std::string absent = box_.HostPath("absent");
  struct Row {
    const char* name;
    std::function<bool()> plant;
  };
  const Row rows[] = {
      {"symlink to a root file",
       [&] { return symlink(victim.c_str(), (shared + "a.flg").c_str()) == 0; }},
      {"dangling symlink",
       [&] { return symlink(absent.c_str(), (shared + "a.flg").c_str()) == 0; }},
      // Dated yesterday: one dated today would only make the job look sent.
      {"FIFO",
       [&] {
         struct timespec yesterday[2] = {{time(nullptr) - 86400, 0}, {time(nullptr) - 86400, 0}};
         return mkfifo((shared + "a.flg").c_str(), 0666) == 0 &&
                utimensat(AT_FDCWD, (shared + "a.flg").c_str(), yesterday, 0) == 0;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AsNobody([&] {
      unlink((shared + "a.flg").c_str());
      return row.plant();
    });
    box_.Write("a.cfg", FlagJob(shared + "a.flg"));
    RunResult r = box_.Run({"a.cfg"});
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.out, box_.Expand(Lines({"{BANNER}", "  parsing config a.cfg",
                                        "Fatal: Unable to create file " + shared + "a.flg", ""})));
    EXPECT_EQ(box_.Read("victim"), "root's own");
    EXPECT_FALSE(box_.DatedToday("victim"));
    EXPECT_FALSE(box_.Exists("absent"));
    EXPECT_FALSE(box_.Exists("proc.log"));
  }
}

TEST_F(HostileFilesTest, ConfigOnAFifoIsAFileThatCannotBeRead) {
  ASSERT_EQ(mkfifo(box_.HostPath("pipe.cfg").c_str(), 0666), 0);
  box_.Write("a.cfg", "include pipe.cfg\r\n" + FlagJob(box_.HostPath("a.flg")));
  RunResult r = box_.Run({"a.cfg", "pipe.cfg"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(Count(r.out, ": Unable to open file pipe.cfg\r\n"), 1) << r.out;
  EXPECT_EQ(Count(r.out, "  parsing config pipe.cfg\r\nFatal: config was NOT parsed successfully"),
            1)
      << r.out;
}

TEST_F(HostileFilesTest, ArgumentLongerThanALineIsNeverCutIntoAnotherName) {
  const std::string name(300, 'x');
  box_.Write(name.substr(0, 255), FlagJob(box_.HostPath("a.flg")));  // what the cut would name
  RunResult r = box_.Run(std::vector<std::string>{name});
  EXPECT_EQ(r.exit_code, 255);
  // The progress line is cut like any console line, which keeps its line end.
  EXPECT_EQ(r.out, box_.Expand(Lines({"{BANNER}", ("  parsing config " + name).substr(0, 253),
                                      "Fatal: config was NOT parsed successfully", ""})));
  EXPECT_FALSE(box_.Exists("proc.log"));
}

TEST_F(HostileFilesTest, ProgramDirectoryIsTheProgramPathUpToItsLastSlash) {
  std::filesystem::copy_file(box_.HostPath("bin/hatchlet"), box_.HostPath("bin/hatch:let"));
  box_.Write("a.cfg", FlagJob("d1.flg"));
  RunOptions options;
  options.args = {"a.cfg"};
  options.program = "bin/hatch:let";
  RunResult r = box_.Run(options);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Count(r.out, "  creating flag " + box_.HostPath("bin/d1.flg") + "\r\n"), 1) << r.out;
  EXPECT_TRUE(box_.DatedToday("bin/d1.flg"));
}

TEST_F(HostileFilesTest, ProgramDirectoryThatDoesNotFitIsNeverUsed) {
  std::string deep = "deep";
  while (box_.HostPath(deep).size() < 260) deep += "/" + std::string(50, 'd');
  box_.MakeDir(deep);
  std::filesystem::copy_file(box_.HostPath("bin/hatchlet"), box_.HostPath(deep + "/hatchlet"));
  box_.Write("bare.cfg", FlagJob("a.flg"));
  RunOptions options;
  options.program = deep + "/hatchlet";
  options.args = {"bare.cfg"};
  RunResult bare = box_.Run(options);
  EXPECT_EQ(bare.exit_code, 255);
  EXPECT_EQ(bare.out, box_.Expand(Lines({"{BANNER}", "  parsing config bare.cfg",
                                         "Fatal: flagname is too long", ""})));
  // A failure report has nowhere to put its copy: it says so and goes on.
  box_.Write("crash.cfg", Lines({"fileecho NEWFILES", "filename a.zip", "description Daily",
                                 "runstring kill -SEGV $PPID", "flagname " + box_.HostPath("a.flg"),
                                 "when daily"}));
  options.args = {"crash.cfg"};
  RunResult crash = box_.Run(options);
  if (CurrentProfile().native) {
    EXPECT_EQ(crash.exit_code, 216);
    EXPECT_EQ(Count(crash.out, "Warning: Unable to create file _error!_.zq$\r\n"), 1) << crash.out;
  }
  EXPECT_FALSE(box_.Exists(deep + "/_error!_.zq$"));
}

}  // namespace
}  // namespace e2e
