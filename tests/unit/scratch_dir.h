// A fixture for tests that work on real files: each test runs in a fresh temporary directory
// that is the current directory, since the program takes relative names against it.
#pragma once

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace hatchlet {

class ScratchDirTest : public testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    const char* tmp = getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/hatchlet-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    made_ = pattern;
    ASSERT_EQ(chdir(made_.c_str()), 0);
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    dir_ = cwd;  // resolved, as the program sees it
  }

  void TearDown() override {
    EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
    std::error_code ignored;
    if (!made_.empty()) std::filesystem::remove_all(made_, ignored);
  }

  static void Put(const std::string& name, const std::string& bytes) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr) << name;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(std::fclose(f), 0);
  }

  static std::string Get(const std::string& name) {
    std::string bytes;
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) return "<missing>";
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    std::fclose(f);
    return bytes;
  }

  static bool Exists(const std::string& name) { return access(name.c_str(), F_OK) == 0; }

  static void MakeDir(const std::string& name) {
    std::error_code error;
    ASSERT_TRUE(std::filesystem::create_directory(name, error)) << name;
  }

  std::string old_cwd_;
  std::string made_;
  std::string dir_;
};

}  // namespace hatchlet
