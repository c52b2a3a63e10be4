// A fixture for end-to-end tests that need the host's process control: runs that overlap, are
// signalled or killed, run as another user or under odd conditions.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace e2e {

inline int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

class HostRunTest : public testing::Test {
 protected:
  void SetUp() override {
    if (CurrentProfile().name != "host") GTEST_SKIP() << "process control is the host's";
  }

  // A due job whose processor is the shell script `body`, which gets the job's file name and
  // records it in proc.log first.
  void WriteJob(const std::string& config, const std::string& flag, const std::string& body) {
    box_.Write("proc.sh", "echo \"$1\" >> '" + box_.HostPath("proc.log") + "'\n" + body);
    box_.Write(config, Lines({"fileecho NEWFILES", "filename " + box_.HostPath("a.zip"),
                              "description Daily",
                              "runstring sh " + box_.HostPath("proc.sh") + " @FileName@",
                              "flagname " + box_.HostPath(flag), "when daily"}));
  }

  void AwaitFile(const std::string& relative) {
    for (int i = 0; i < 1000 && !box_.Exists(relative); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(box_.Exists(relative)) << relative;
  }

  int ProcessorRuns() { return Count(box_.Read("proc.log"), "\n"); }

  // Due jobs 0 .. count-1: job i posts "job i" to posts.log after `delay`; its flag is
  // flags/i.flg. Returns their configs.
  std::vector<std::string> WriteJobs(int count, const std::string& delay) {
    box_.MakeDir("flags");
    box_.Write("post.sh", delay + "echo \"job $1\" >> '" + box_.HostPath("posts.log") + "'\n");
    std::vector<std::string> configs;
    for (int i = 0; i < count; ++i) {
      std::string n = std::to_string(i);
      box_.Write(n + ".cfg",
                 Lines({"fileecho NEWFILES", "filename " + n + ".zip", "description Daily",
                        "runstring sh " + box_.HostPath("post.sh") + " " + n, "flagname " + Flag(i),
                        "when daily"}));
      configs.push_back(n + ".cfg");
    }
    return configs;
  }
  std::string Flag(int i) { return box_.HostPath("flags/" + std::to_string(i) + ".flg"); }
  int PostsOf(int i) { return Count(box_.Read("posts.log"), "job " + std::to_string(i) + "\n"); }

  Sandbox box_;
};

}  // namespace e2e
