// Where a flag may stand (host): another user who may write the flag's directory (any user, in a
// world-writable one as /tmp, sticky or not; its owner, in one of a user other than root and the
// run's own) could plant, date or replace the flag before the run looks, and so hold the job back
// or send it at every run; the first look at the entry never follows it. Each such flag stops the
// run with "Unable to create file", run after run, and hatchlet-check says why. Without /proc the
// program's own directory is unknown and never guessed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../unit/unprivileged.h"
#include "case_dates.h"
#include "harness.h"
#include "host_runs.h"

namespace e2e {
namespace {

// How many runs each planted flag meets: a squatter who wins once wins every time.
constexpr int kRuns = 13;

// The date a run gives the flag it makes for its lock alone, local time.
time_t LockDate1980() {
  struct tm t {};
  t.tm_year = 80;
  t.tm_mon = 0;
  t.tm_mday = 1;
  t.tm_isdst = -1;
  return mktime(&t);
}

// Dates the entry itself, a symlink's own times included.
bool DateEntry(const std::string& path, time_t when) {
  struct timespec times[2] = {{when, 0}, {when, 0}};
  return utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool PutFile(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return close(fd) == 0 && ok;
}

// What a squatter, or an odd layout, puts under the flag's name.
struct Plant {
  const char* name;
  std::function<bool(const std::string& flag)> make;
  bool again_before_each_run = false;  // the squatter keeps it so
};

std::vector<Plant> Plants() {
  return {
      {"a file dated tomorrow",
       [](const std::string& f) { return PutFile(f, "") && DateEntry(f, NoonFromToday(1)); }},
      {"a file dated today",
       [](const std::string& f) { return PutFile(f, "") && DateEntry(f, NoonFromToday(0)); }},
      {"a file dated 1980 again before each run",
       [](const std::string& f) {
         unlink(f.c_str());
         return PutFile(f, "") && DateEntry(f, LockDate1980());
       },
       true},
      {"a directory dated today",
       [](const std::string& f) {
         return mkdir(f.c_str(), 0755) == 0 && DateEntry(f, NoonFromToday(0));
       }},
      {"a FIFO dated today",
       [](const std::string& f) {
         return mkfifo(f.c_str(), 0666) == 0 && DateEntry(f, NoonFromToday(0));
       }},
      {"a hard link dated today",
       [](const std::string& f) {
         std::string other = f + ".other";
         return PutFile(other, "") && link(other.c_str(), f.c_str()) == 0 &&
                DateEntry(f, NoonFromToday(0));
       }},
      {"a symlink to a file dated today",
       [](const std::string& f) {
         std::string target = f + ".target";
         return PutFile(target, "") && DateEntry(target, NoonFromToday(0)) &&
                symlink(target.c_str(), f.c_str()) == 0 && DateEntry(f, NoonFromToday(0));
       }},
  };
}

const Plant& Named(const std::vector<Plant>& plants, const std::string& name) {
  for (const Plant& p : plants) {
    if (name == p.name) return p;
  }
  ADD_FAILURE() << "no plant " << name;
  return plants.front();
}

time_t EntryTime(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

class FlagPlaceTest : public HostRunTest {
 protected:
  void SetUp() override {
    HostRunTest::SetUp();
    if (IsSkipped()) return;
    check_ = box_.PlaceProgram(HATCHLET_CHECK_EXE);
    box_.MakeDir("squatter");  // the home that AsUnprivilegedUser lends to nobody
  }

  // A directory that only its owner may write, whatever the umask.
  void MakeOwnDir(const std::string& relative) {
    box_.MakeDir(relative);
    ASSERT_EQ(chmod(box_.HostPath(relative).c_str(), 0755), 0);
  }

  // Runs `make` as another user (nobody, when the suite runs as root, as CI does) whose own
  // directory is `home`, relative to the sandbox; it stays that user's.
  void AsSquatter(const std::string& home, const std::function<bool()>& make) {
    std::string dir = box_.HostPath(home);
    hatchlet::AsUnprivilegedUser(dir, [&] { ASSERT_TRUE(make()) << "planting failed"; });
    if (hatchlet::RunningAsRoot() && home != "squatter") {
      ASSERT_EQ(chown(dir.c_str(), hatchlet::kNobody, hatchlet::kNogroup), 0);
    }
  }

  // The run's whole output when the flag stops it.
  std::string Refused(const std::string& flag) const {
    return box_.Expand(Lines({"{BANNER}", "  parsing config a.cfg",
                              "Fatal: Unable to create file " + box_.HostPath(flag), ""}));
  }

  // Runs a.cfg `kRuns` times, `renew` before each where the squatter keeps the plant so; every
  // run must stop at the flag, none may send or find the job sent, and the entry stays as it was.
  void ExpectEveryRunRefused(const std::string& flag, const std::function<void()>& renew) {
    time_t planted = EntryTime(box_.HostPath(flag));
    int stops = 0;
    int sent_already = 0;
    for (int i = 0; i < kRuns; ++i) {
      if (renew) renew();
      RunResult r = box_.Run({"a.cfg"});
      EXPECT_EQ(r.exit_code, 255) << r.out;
      if (r.out == Refused(flag)) ++stops;
      sent_already += Count(r.out, "already sent");
    }
    EXPECT_EQ(stops, kRuns);
    EXPECT_EQ(sent_already, 0);
    EXPECT_EQ(ProcessorRuns(), 0);
    if (!renew) {
      EXPECT_EQ(EntryTime(box_.HostPath(flag)), planted);
    }
  }

  // hatchlet-check judges the flag as the run does and says why.
  void ExpectCheckNames(const std::string& flag, const std::string& reason) {
    RunOptions options;
    options.args = {"a.cfg"};
    options.program = check_;
    RunResult r = box_.Run(options);
    EXPECT_EQ(r.exit_code, 2) << r.out;
    EXPECT_EQ(Count(r.out, "stop: Fatal: Unable to create file " + box_.HostPath(flag) + "\r\n"), 1)
        << r.out;
    EXPECT_EQ(Count(r.out, "a run stops here: " + reason + "\r\n"), 1) << r.out;
  }

  // A squatter who may write `dir` plants the flag there: run after run, the job is neither
  // held back nor sent.
  void ExpectSquatterRefused(const std::string& home, const std::string& dir,
                             const std::string& reason) {
    std::vector<Plant> plants = Plants();
    plants.insert(plants.begin(), {"nothing yet", [](const std::string&) { return true; }});
    const std::string flag = dir + "/job.flg";
    for (const Plant& plant : plants) {
      SCOPED_TRACE(plant.name);
      WriteJob("a.cfg", flag, "exit 0\n");
      auto make = [&] { return plant.make(box_.HostPath(flag)); };
      AsSquatter(home, make);
      std::function<void()> renew;
      if (plant.again_before_each_run) renew = [&] { AsSquatter(home, make); };
      ExpectEveryRunRefused(flag, renew);
      ExpectCheckNames(flag, reason);
      AsSquatter(home, [&] {
        std::error_code ignored;
        for (const char* more : {"", ".other", ".target"}) {
          std::filesystem::remove(box_.HostPath(flag + more), ignored);
        }
        return true;
      });
    }
  }

  std::string check_;
};

TEST_F(FlagPlaceTest, ASquatterInADirectoryAnyUserMayWriteNeverHoldsBackNorDoublesAJob) {
  for (mode_t mode : {01777, 0777}) {
    SCOPED_TRACE(mode == 01777 ? "sticky" : "not sticky");
    box_.MakeDir("pub");
    ASSERT_EQ(chmod(box_.HostPath("pub").c_str(), mode), 0);
    ExpectSquatterRefused(
        "squatter", "pub",
        "its directory is world-writable: any user could plant, date or replace the flag");
    std::filesystem::remove_all(box_.HostPath("pub"));
  }
}

TEST_F(FlagPlaceTest, AFlagDirectoryOfAnotherUserIsNeverUsed) {
  if (!hatchlet::RunningAsRoot()) GTEST_SKIP() << "a directory of another user is made by root";
  MakeOwnDir("theirs");  // nobody's from the first plant on
  ExpectSquatterRefused(
      "theirs", "theirs",
      "its directory belongs to another user, who could plant, date or replace the flag");
}

// In a directory of the run's own user the first look still judges the entry, never its target:
// only a regular file with one link is a flag, and only such a file dated today is sent already.
TEST_F(FlagPlaceTest, OnlyARegularFileWithOneLinkCountsAsSent) {
  const char* kNotAFile = "something other than a regular file stands in its place";
  const std::pair<const char*, const char*> rows[] = {
      {"a directory dated today", kNotAFile},
      {"a FIFO dated today", kNotAFile},
      {"a symlink to a file dated today", kNotAFile},
      {"a hard link dated today",
       "it has another name (a hard link), so it is never used as a flag file"},
  };
  std::vector<Plant> plants = Plants();
  for (const auto& [name, reason] : rows) {
    SCOPED_TRACE(name);
    MakeOwnDir("own");
    WriteJob("a.cfg", "own/job.flg", "exit 0\n");
    ASSERT_TRUE(Named(plants, name).make(box_.HostPath("own/job.flg")));
    ExpectEveryRunRefused("own/job.flg", nullptr);
    ExpectCheckNames("own/job.flg", reason);
    std::filesystem::remove_all(box_.HostPath("own"));
  }
  // The one flag that counts.
  MakeOwnDir("own");
  ASSERT_TRUE(Named(plants, "a file dated today").make(box_.HostPath("own/job.flg")));
  RunResult r = box_.Run({"a.cfg"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Count(r.out, "  a.zip had been already sent today\r\n"), 1) << r.out;
  EXPECT_EQ(ProcessorRuns(), 0);
}

TEST_F(FlagPlaceTest, WithKeepGoingARefusedFlagFailsItsConfigAlone) {
  box_.MakeDir("pub");
  ASSERT_EQ(chmod(box_.HostPath("pub").c_str(), 01777), 0);
  MakeOwnDir("own");
  WriteJob("b.cfg", "own/job.flg", "exit 0\n");
  WriteJob("a.cfg", "pub/job.flg", "exit 0\n");
  RunResult r = box_.Run({"-k", "a.cfg", "b.cfg"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(Count(r.out, "Fatal: Unable to create file " + box_.HostPath("pub/job.flg")), 1)
      << r.out;
  EXPECT_EQ(Count(r.out, "done!"), 1) << r.out;
  EXPECT_EQ(ProcessorRuns(), 1);
  EXPECT_FALSE(box_.Exists("pub/job.flg"));
  EXPECT_TRUE(box_.DatedToday("own/job.flg"));
}

// Started along PATH in a mount namespace without /proc, from one directory and then another: a
// program directory taken from the current directory or argv[0] would put the flag in each in
// turn and send the job from both.
TEST_F(FlagPlaceTest, WithoutProcABareFlagNameStopsAndLandsNowhere) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting over /proc needs root";
  // A sanitizer's run time reads /proc itself; a wrapper would not be started along PATH.
  if (!CurrentProfile().native) GTEST_SKIP() << "needs the bare program";
  box_.Write("proc.sh", "echo \"$1\" >> '" + box_.HostPath("proc.log") + "'\n");
  box_.Write("a.cfg", Lines({"fileecho NEWFILES", "filename a.zip", "description Daily",
                             "runstring sh " + box_.HostPath("proc.sh") + " @FileName@",
                             "flagname job.flg", "when daily"}));
  // The tmpfs hides /proc from this run alone: the namespace is private.
  box_.Write("noproc.sh",
             "exec unshare -m sh -c 'mount -t tmpfs none /proc && test ! -e /proc/self && "
             "exec \"$0\" \"$@\"' \"$@\"\n");
  chmod(box_.HostPath("noproc.sh").c_str(), 0755);
  RunOptions options;
  options.program = "noproc.sh";
  options.env = {"PATH=" + box_.HostPath("bin") + ":/usr/sbin:/usr/bin:/sbin:/bin"};
  for (const char* dir : {"w1", "w2"}) {
    SCOPED_TRACE(dir);
    MakeOwnDir(dir);
    options.work_dir = dir;
    options.args = {"hatchlet", "../a.cfg"};
    RunResult r = box_.Run(options);
    EXPECT_EQ(r.exit_code, 255) << r.out;
    EXPECT_EQ(r.out, box_.Expand(Lines({"{BANNER}", "  parsing config ../a.cfg",
                                        "Fatal: Unable to create file job.flg", ""})));
    EXPECT_FALSE(box_.Exists(std::string(dir) + "/job.flg"));
    options.args = {"hatchlet-check", "../a.cfg"};
    RunResult c = box_.Run(options);
    EXPECT_EQ(c.exit_code, 2) << c.out;
    EXPECT_EQ(Count(c.out, "stop: Fatal: Unable to create file job.flg\r\n"), 1) << c.out;
    EXPECT_EQ(Count(c.out, "which the system does not tell (no /proc), and is never guessed"), 1)
        << c.out;
  }
  EXPECT_FALSE(box_.Exists("job.flg"));
  EXPECT_FALSE(box_.Exists("bin/job.flg"));
  EXPECT_EQ(ProcessorRuns(), 0);
  // A failure report has no directory for its copy either: it says so, and puts none anywhere.
  box_.Write("crash.cfg", Lines({"fileecho NEWFILES", "filename a.zip", "description Daily",
                                 "runstring kill -SEGV $PPID",
                                 "flagname " + box_.HostPath("w1/crash.flg"), "when daily"}));
  options.work_dir = "w1";
  options.args = {"hatchlet", "../crash.cfg"};
  RunResult crash = box_.Run(options);
  EXPECT_EQ(crash.exit_code, 216) << crash.out;
  EXPECT_EQ(Count(crash.out, "\r\nWarning: Unable to create file _error!_.zq$\r\n"), 1)
      << crash.out;
  for (const char* dir : {"", "bin/", "w1/", "w2/"}) {
    EXPECT_FALSE(box_.Exists(std::string(dir) + "_error!_.zq$")) << dir;
  }
}

}  // namespace
}  // namespace e2e
