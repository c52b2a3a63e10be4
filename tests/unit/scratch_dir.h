// A fixture for tests that work on real files: each test runs in a fresh directory under the
// system's temporary directory, which is the current directory, since the program takes relative
// names against it. Plain std::filesystem, so that the suites that use it run in every build.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace hatchlet {

class ScratchDirTest : public testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    std::error_code error;
    old_cwd_ = fs::current_path(error).string();
    ASSERT_FALSE(error);
    fs::path temp = fs::temp_directory_path(error);
    ASSERT_FALSE(error);
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; made_.empty(); ++attempt) {
      ASSERT_LT(attempt, 100);
      fs::path dir =
          temp / ("hatchlet-test-" + std::to_string(stamp) + "-" + std::to_string(attempt));
      if (fs::create_directory(dir, error)) made_ = dir.string();
    }
    fs::current_path(made_, error);
    ASSERT_FALSE(error);
    dir_ = fs::current_path(error).string();  // resolved, as the program sees it
  }

  void TearDown() override {
    std::error_code ignored;
    std::filesystem::current_path(old_cwd_, ignored);
    EXPECT_FALSE(ignored);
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

  static bool Exists(const std::string& name) {
    std::error_code error;
    return std::filesystem::exists(name, error);
  }

  static void MakeDir(const std::string& name) {
    std::error_code error;
    ASSERT_TRUE(std::filesystem::create_directory(name, error)) << name;
  }

  // The names in the scratch directory, sorted and each ended by ";", so that a test sees what
  // an operation left there.
  std::string Listing() const {
    std::set<std::string> sorted;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(made_, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
      sorted.insert(it->path().filename().string());
    }
    std::string names;
    for (const std::string& name : sorted) names += name + ";";
    return names;
  }

  std::string old_cwd_;
  std::string made_;
  std::string dir_;
};

}  // namespace hatchlet
