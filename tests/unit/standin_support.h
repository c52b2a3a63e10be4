// What the tests of the stand-in builds share: a temporary directory that is the current one,
// its name as the stand-ins show it (drive Z:, backslashes), scripts for child programs, and a
// fresh process start with chosen arguments and environment.
#pragma once

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "platform/standin/host_start.h"
#include "scratch_dir.h"

namespace standin_test {

// The DOS-style name of a host path.
inline std::string Dos(std::string host) {
  for (char& c : host) c = c == '/' ? '\\' : c;
  return "Z:" + host;
}

inline std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return s;
}

class StandinTest : public hatchlet::ScratchDirTest {
 protected:
  void TearDown() override {
    ScratchDirTest::TearDown();
    const standin::HostStart& start = saved_;
    if (restarted_) standin::RestartWith(start.argc, start.argv, start.envp);
  }

  // An executable shell script in the temporary directory; returns its DOS-style name.
  std::string Script(const std::string& name, const std::string& body) {
    Put(name, "#!/bin/sh\n" + body);
    EXPECT_EQ(chmod(name.c_str(), 0755), 0);
    return Dos(dir_ + "/" + name);
  }

  // The process starts over with these arguments (after a program name) and this environment.
  void Restart(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    if (!restarted_) saved_ = standin::Started();
    restarted_ = true;
    args_ = {"program"};
    args_.insert(args_.end(), args.begin(), args.end());
    env_ = env;
    argv_.clear();
    for (std::string& a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    envp_.clear();
    for (std::string& e : env_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
    standin::RestartWith(static_cast<int>(args_.size()), argv_.data(), envp_.data());
  }

 private:
  bool restarted_ = false;
  standin::HostStart saved_{};
  std::vector<std::string> args_;
  std::vector<std::string> env_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

}  // namespace standin_test
