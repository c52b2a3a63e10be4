// The host layer under both stand-ins: DOS-style names on the host, directory searches, and the
// sharing rule between processes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/standin/dos_errors.h"
#include "platform/standin/host_files.h"
#include "platform/standin/host_paths.h"
#include "standin_support.h"

namespace standin {
namespace {

using standin_test::Dos;

class HostLayerTest : public standin_test::StandinTest {
 protected:
  static std::string Canonical(const std::string& name) {
    char out[kMaxName];
    uint32_t error = CanonicalName(name.c_str(), out, sizeof out);
    return error == kNoError ? std::string(out) : "error " + std::to_string(error);
  }

  static std::string Host(const std::string& name) {
    char out[kMaxName];
    uint32_t error = ResolveName(name.c_str(), out, sizeof out);
    return error == kNoError ? std::string(out) : "error " + std::to_string(error);
  }

  // What another process gets when it opens the file so.
  static uint32_t OpenElsewhere(const std::string& name, const OpenRequest& request) {
    pid_t pid = fork();
    if (pid == 0) {
      int fd = -1;
      Opened opened;
      _exit(static_cast<int>(OpenFile(name.c_str(), request, fd, opened)));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? static_cast<uint32_t>(WEXITSTATUS(status)) : 255;
  }
};

TEST_F(HostLayerTest, NamesBecomeAbsoluteOnDriveZ) {
  std::string cwd = Dos(dir_);
  struct Row {
    const char* name;
    std::string canonical;
  } rows[] = {
      {"Z:\\Dir\\File.Txt", "Z:\\Dir\\File.Txt"},
      {"z:/a/./b/../c/", "Z:\\a\\c"},
      {"\\", "Z:\\"},
      {"Z:\\..\\..\\x", "Z:\\x"},
      {"sub\\name", cwd + "\\sub\\name"},
      {"Z:name", cwd + "\\name"},
      {"", cwd},
      {"C:\\name", "error " + std::to_string(kInvalidDrive)},
  };
  for (const Row& row : rows) EXPECT_EQ(Canonical(row.name), row.canonical) << row.name;
}

TEST_F(HostLayerTest, ComponentsFindTheirEntriesInAnyLetterCase) {
  std::filesystem::create_directories(dir_ + "/Mixed/Sub");
  Put("Mixed/Sub/file.TXT", "");
  Put("Mixed/twin", "");
  Put("Mixed/TWIN", "");
  std::string d = Dos(dir_);
  EXPECT_EQ(Host(d + "\\MIXED\\sub\\FILE.txt"), dir_ + "/Mixed/Sub/file.TXT");
  // Missing components stay as written, so that a new file gets the name it was given.
  EXPECT_EQ(Host(d + "\\mixed\\New\\Name.Cfg"), dir_ + "/Mixed/New/Name.Cfg");
  // An entry in the very case asked for wins over its twins.
  EXPECT_EQ(Host(d + "\\Mixed\\TWIN"), dir_ + "/Mixed/TWIN");
  EXPECT_EQ(Host(d + "\\Mixed\\twin"), dir_ + "/Mixed/twin");
  EXPECT_EQ(Host("Z:\\"), "/");
}

TEST(NameMatchesTest, WildcardsAndLetterCase) {
  struct Row {
    const char* pattern;
    const char* name;
    bool matches;
  } rows[] = {
      {"*.cfg", "A.CFG", true}, {"a?c", "ABC", true},     {"a?c", "ac", false},
      {"*.*", "noext", true},   {"a*b*c", "aXbYc", true}, {"a*b", "aXbY", false},
      {"name", "NAME", true},   {"name", "names", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(NameMatches(row.pattern, row.name), row.matches) << row.pattern << " " << row.name;
  }
}

TEST_F(HostLayerTest, SearchesHonourTheAttributeMask) {
  std::filesystem::create_directory(dir_ + "/dir");
  Put(".hidden", "");
  Put("plain.txt", "12345");
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "plain.txt", times, 0), 0);
  std::string d = Dos(dir_) + "\\";
  FoundEntry found{};
  ASSERT_EQ(FindFirst((d + "PLAIN.TXT").c_str(), 0, 0, found), kNoError);
  EXPECT_STREQ(found.name, "plain.txt");
  EXPECT_EQ(found.size, 5u);
  EXPECT_EQ(found.modified, 1000000000);
  EXPECT_EQ(found.attributes, kAttrArchive);
  EXPECT_EQ(FindFirst((d + "dir").c_str(), 0, 0, found), kNoMoreFiles);
  EXPECT_EQ(FindFirst((d + "dir").c_str(), kAttrDirectory, 0, found), kNoError);
  EXPECT_EQ(FindFirst((d + ".hidden").c_str(), kAttrDirectory, 0, found), kNoMoreFiles);
  EXPECT_EQ(FindFirst((d + ".hidden").c_str(), kAttrHidden, 0, found), kNoError);
  EXPECT_EQ(FindFirst((d + "*").c_str(), 0x3F, kAttrDirectory, found), kNoError);
  EXPECT_STREQ(found.name, "dir");
  EXPECT_EQ(FindFirst((d + "*.none").c_str(), 0x3F, 0, found), kNoMoreFiles);
  EXPECT_EQ(FindFirst((d + "nodir\\x").c_str(), 0x3F, 0, found), kPathNotFound);
}

TEST_F(HostLayerTest, OpenTellsMissingFilesFromMissingPathsAndRefusesDirectories) {
  std::filesystem::create_directory(dir_ + "/dir");
  std::string d = Dos(dir_) + "\\";
  int fd = -1;
  Opened opened;
  OpenRequest read;
  EXPECT_EQ(OpenFile((d + "none").c_str(), read, fd, opened), kFileNotFound);
  EXPECT_EQ(OpenFile((d + "nodir\\none").c_str(), read, fd, opened), kPathNotFound);
  EXPECT_EQ(OpenFile((d + "dir").c_str(), read, fd, opened), kAccessDenied);
  EXPECT_EQ(OpenFile((d + "a*").c_str(), read, fd, opened), kInvalidName);
}

TEST_F(HostLayerTest, AFileHeldForOneProcessAloneIsDeniedToOthersUntilClosed) {
  Put("held", "contents");
  std::string name = Dos(dir_ + "/held");
  OpenRequest alone;
  alone.access = Access::kReadWrite;
  alone.share = Share::kDenyAll;
  int fd = -1;
  Opened opened;
  ASSERT_EQ(OpenFile(name.c_str(), alone, fd, opened), kNoError);
  OpenRequest replace;
  replace.access = Access::kWrite;
  replace.if_exists = IfExists::kReplace;
  EXPECT_EQ(OpenElsewhere(name, OpenRequest()), kSharingViolation);
  EXPECT_EQ(OpenElsewhere(name, replace), kSharingViolation);
  // A refused open cuts nothing.
  EXPECT_EQ(Get("held"), "contents");
  pid_t pid = fork();
  if (pid == 0) _exit(static_cast<int>(DeleteFile(name.c_str())));
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(kSharingViolation));
  ASSERT_EQ(CloseFile(fd), kNoError);
  EXPECT_EQ(OpenElsewhere(name, alone), kNoError);
  EXPECT_EQ(DeleteFile(name.c_str()), kNoError);
  EXPECT_EQ(Get("held"), "<missing>");
}

TEST_F(HostLayerTest, ReplacingDatesTheFileNow) {
  Put("old", "");
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "old", times, 0), 0);
  OpenRequest replace;
  replace.access = Access::kWrite;
  replace.if_exists = IfExists::kReplace;
  int fd = -1;
  Opened opened;
  ASSERT_EQ(OpenFile(Dos(dir_ + "/old").c_str(), replace, fd, opened), kNoError);
  EXPECT_EQ(opened, Opened::kReplaced);
  CloseFile(fd);
  struct stat st {};
  ASSERT_EQ(stat("old", &st), 0);
  EXPECT_GT(st.st_mtime, time(nullptr) - 60);
}

}  // namespace
}  // namespace standin
