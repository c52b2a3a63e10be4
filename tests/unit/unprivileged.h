// Parts of a test that must meet permissions as an ordinary user does: a suite run as root, as
// CI runs it, gives them to the user nobody in a child process, so that they never pass only
// because root may write anything, and are never skipped.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace hatchlet {

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;

// True when the suite runs as root, and so AsUnprivilegedUser switches users.
inline bool RunningAsRoot() { return geteuid() == 0; }

// Runs `body` as nobody (group nogroup, no other groups) when the test runs as root, after giving
// that user the directory `dir` itself (not what is in it); otherwise right here. Its failures are
// the test's.
inline void AsUnprivilegedUser(const std::string& dir, const std::function<void()>& body) {
  if (!RunningAsRoot()) {
    body();
    return;
  }
  ASSERT_EQ(lchown(dir.c_str(), kNobody, kNogroup), 0) << dir;
  std::fflush(nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0) _exit(3);
    body();
    std::fflush(nullptr);
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the part run as nobody failed (status " << status << ")";
  ASSERT_EQ(lchown(dir.c_str(), 0, 0), 0) << dir;
}

}  // namespace hatchlet
