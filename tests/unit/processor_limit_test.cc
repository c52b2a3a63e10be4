// A processor's time limit: at the limit its whole process group is asked to end, and what
// ignores that is killed after the grace; what it started never outlives it. The limit is given
// in seconds here, as the platform takes it (a run gives it minutes * 60).
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/linux_internal.h"
#include "platform/platform.h"
#include "scratch_dir.h"
#include "test_text.h"

namespace hatchlet {
namespace {

struct LimitCase {
  const char* name;
  const char* command;
  ProcessorStart how;
  int32_t seconds;
  int32_t grace;
  bool timed_out;
  int32_t exit_code;                   // expected when it was not stopped
  double least_seconds;                // it must not end sooner (it waited out the grace)
  std::vector<const char*> pid_files;  // processes it started, each of which must be gone
};

const LimitCase kLimitCases[] = {
    {"ignores_term_killed_after_grace",
     "trap '' TERM; sleep 60 & echo $! > bg.pid; wait; sleep 60",
     ProcessorStart::kInterpreter,
     1,
     2,
     true,
     0,
     3.0,
     {"bg.pid"}},
    {"pipeline_every_member_ends",
     "sh -c 'echo $$ > a.pid; exec sleep 60' | sh -c 'echo $$ > b.pid; exec sleep 61' | sleep 62",
     ProcessorStart::kInterpreter,
     1,
     20,
     true,
     0,
     1.0,
     {"a.pid", "b.pid"}},
    // The shell ends on the request, with 0, leaving a member that ignores it.
    {"shell_ends_what_it_left_is_killed",
     "trap 'exit 0' TERM; sh -c 'trap \"\" TERM; echo $$ > c.pid; exec sleep 60' & wait",
     ProcessorStart::kInterpreter,
     1,
     20,
     true,
     0,
     1.0,
     {"c.pid"}},
    {"direct_start_stopped", "sleep 60", ProcessorStart::kDirect, 1, 20, true, 0, 1.0, {}},
    {"ends_before_its_limit", "exit 3", ProcessorStart::kInterpreter, 30, 30, false, 3, 0.0, {}},
};

class ProcessorLimitTest : public ScratchDirTest, public testing::WithParamInterface<LimitCase> {};

// Ended: gone, or a zombie that init has yet to collect.
bool Gone(pid_t pid) {
  for (int i = 0; i < 40; ++i) {
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t name_end = line.rfind(')');
    if (name_end != std::string::npos && line.compare(name_end, 3, ") Z") == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST_P(ProcessorLimitTest, StopsTheWholeGroupAtItsLimit) {
  const LimitCase& c = GetParam();
  ProcessorLimit limit;
  limit.seconds = c.seconds;
  limit.grace_seconds = c.grace;
  auto start = std::chrono::steady_clock::now();
  ProcessorEnd end = lnx::RunProcessor(Short(c.command), {}, c.how, limit);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(end.timed_out, c.timed_out);
  EXPECT_FALSE(end.start_error.Failed());
  if (c.timed_out) {
    EXPECT_NE(end.exit_code, 0);
    EXPECT_GE(took, c.least_seconds);
    // Well before the grace ran out when the group did end on its request.
    EXPECT_LT(took, c.seconds + c.grace + 5.0);
  } else {
    EXPECT_EQ(end.exit_code, c.exit_code);
    EXPECT_LT(took, 5.0);  // it never waits for its limit
  }
  if (c.grace > 10) {
    EXPECT_LT(took, c.seconds + 5.0);
  }
  for (const char* file : c.pid_files) {
    std::ifstream in(file);
    pid_t pid = 0;
    ASSERT_TRUE(in >> pid) << file;
    EXPECT_TRUE(Gone(pid)) << file << " " << pid;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ProcessorLimitTest, testing::ValuesIn(kLimitCases),
                         [](const testing::TestParamInfo<LimitCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace hatchlet
