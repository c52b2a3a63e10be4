// A run killed outright (SIGKILL, the OOM killer) takes everything of its job with it: the shell
// that runs a runstring with shell syntax and every process of the processor's group, so that
// no post goes out after its run is gone and then again from the next run. The same when the
// shell alone is killed: the run fails the job, and nothing of it posts later.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "host_runs.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

// Kills per case, over lanes of sandboxes that run side by side.
constexpr int kKills = 200;
constexpr int kLanes = 4;
// How long a processor waits before it posts: far longer than a kill takes to follow its start.
constexpr char kPostDelay[] = "0.3";

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The run's child that runs the runstring: the shell, by its name.
int ShellOf(int run) {
  std::istringstream children(
      ReadText("/proc/" + std::to_string(run) + "/task/" + std::to_string(run) + "/children"));
  for (int child = 0; children >> child;) {
    std::string comm = ReadText("/proc/" + std::to_string(child) + "/comm");
    if (comm == "sh\n") return child;
  }
  return -1;
}

struct KillCase {
  const char* name;
  const char* shell_syntax;  // after the processor's call in the runstring
  bool kill_shell;           // the shell the run started, instead of the run
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class KilledRunTest : public HostRunTest, public testing::WithParamInterface<KillCase> {};

// What one lane saw: kills made before the processor posted, and posts made after them.
struct LaneCount {
  int kills = 0;
  int early_posts = 0;  // the kill came too late to count: the post was out before it
  int late_posts = 0;
  int next_run_posts = 0;
};

void RunLane(const KillCase& c, int kills, LaneCount& count) {
  Sandbox box;
  std::string posts = box.HostPath("posts");
  box.Write("proc.sh", "touch " + box.HostPath("started") + ".$1\nsleep " + kPostDelay +
                           "\necho \"posted $1\" >> " + posts + "\n");
  // A job of its own for each kill: what a killed run left running would hold its flag.
  auto write_config = [&box](const std::string& tag, const std::string& tail) {
    box.Write("a.cfg", Lines({"fileecho NEWFILES", "filename a.zip", "description Daily",
                              "runstring sh " + box.HostPath("proc.sh") + " " + tag + " " + tail,
                              "flagname " + box.HostPath(tag + ".flg"), "when daily"}));
  };
  std::vector<std::string> killed_tags;
  for (int i = 0; i < kills; ++i) {
    std::string tag = "k" + std::to_string(i);
    write_config(tag, c.shell_syntax);
    Running run = box.Start({.args = {"a.cfg"}});
    for (int w = 0; w < 5000 && !box.Exists("started." + tag); ++w) {
      std::this_thread::sleep_for(milliseconds(1));
    }
    EXPECT_TRUE(box.Exists("started." + tag)) << c.name << ": the processor did not start";
    int victim = c.kill_shell ? ShellOf(run.pid) : run.pid;
    EXPECT_GT(victim, 0) << c.name << ": no shell among the run's children";
    if (victim > 0) kill(victim, SIGKILL);
    RunResult r = Sandbox::Wait(run);
    if (c.kill_shell) {
      EXPECT_EQ(r.exit_code, 255) << r.out;
    } else {
      EXPECT_EQ(r.signal, SIGKILL);
    }
    if (Count(box.Read("posts"), "posted " + tag + "\n") > 0) {
      ++count.early_posts;
    } else {
      ++count.kills;
      killed_tags.push_back(tag);
    }
  }
  // Long enough for the last processor to have posted, had it gone on.
  std::this_thread::sleep_for(milliseconds(1500));
  std::string all = box.Read("posts");
  for (const std::string& tag : killed_tags) count.late_posts += Count(all, "posted " + tag + "\n");
  // The next run sends the job, and its post is the only one.
  write_config("next", c.shell_syntax);
  RunResult next = box.Run({"a.cfg"});
  EXPECT_EQ(Count(next.out, "done!"), 1) << next.out;
  count.next_run_posts = Count(box.Read("posts"), "posted next\n");
}

TEST_P(KilledRunTest, NothingOfTheJobPostsAfterTheKill) {
  const KillCase& c = GetParam();
  std::vector<LaneCount> lanes(kLanes);
  std::vector<std::thread> threads;
  for (int lane = 0; lane < kLanes; ++lane) {
    threads.emplace_back(RunLane, std::cref(c), kKills / kLanes, std::ref(lanes[lane]));
  }
  for (std::thread& t : threads) t.join();
  LaneCount total;
  for (const LaneCount& lane : lanes) {
    total.kills += lane.kills;
    total.early_posts += lane.early_posts;
    total.late_posts += lane.late_posts;
    EXPECT_EQ(lane.next_run_posts, 1);
  }
  std::cout << c.name << ": " << total.kills << " kills before the post, " << total.early_posts
            << " after it, " << total.late_posts << " posts after a kill\n";
  EXPECT_GE(total.kills, kKills * 9 / 10) << "too few kills came before the post to count";
  EXPECT_EQ(total.late_posts, 0) << "a post went out after its run was gone";
}

INSTANTIATE_TEST_SUITE_P(Kills, KilledRunTest,
                         testing::Values(KillCase{"run_during_and_list", "&& true", false},
                                         KillCase{"run_during_pipeline", "| cat", false},
                                         KillCase{"shell_during_and_list", "&& true", true},
                                         KillCase{"shell_during_pipeline", "| cat", true}),
                         [](const testing::TestParamInfo<KillCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
