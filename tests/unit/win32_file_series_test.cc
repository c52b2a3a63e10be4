// The W32 backend's series of files: what FindFirstFileA and FindNextFileA match for a mask, only
// regular files, each with its local modification date, and a file's arrival as its creation date.
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/win32/local_time.h"
#include "scratch_dir.h"
#include "test_text.h"

namespace hatchlet {
namespace {

FILETIME UtcOf(const DateParts& d) {
  SYSTEMTIME local = {};
  local.wYear = static_cast<WORD>(d.year);
  local.wMonth = static_cast<WORD>(d.month);
  local.wDay = static_cast<WORD>(d.day);
  local.wHour = static_cast<WORD>(d.hour);
  local.wMinute = static_cast<WORD>(d.minute);
  local.wSecond = static_cast<WORD>(d.second);
  FILETIME utc = {};
  EXPECT_TRUE(win32::LocalToUtc(local, nullptr, utc));
  return utc;
}

class Win32FileSeriesTest : public ScratchDirTest {
 protected:
  // The files go by the names they were made under: removed by their plain names, those of
  // devices would reach the devices (CON waits for the console).
  void TearDown() override {
    for (const std::string& path : made_) DeleteFileA(path.c_str());
    ScratchDirTest::TearDown();
  }

  // Makes the file, its last write and its creation dated as given (local time), through a
  // name that the system takes as written, so that a device's name is a file too.
  void Make(const std::string& name, const DateParts& written, const DateParts& created) {
    std::string path = "\\\\?\\" + dir_ + "\\" + name;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
    FILETIME write = UtcOf(written);
    FILETIME creation = UtcOf(created);
    EXPECT_TRUE(SetFileTime(h, &creation, nullptr, &write)) << name;
    CloseHandle(h);
    made_.push_back(path);
    dates_[Upper(name)] = PackFileTime(written);
  }

  static std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return s;
  }

  // The names the mask matches, sorted, each with ";", every match with its file's last write.
  std::string Matches(const std::string& mask) {
    PlatformStatus = SystemError(5, 5);
    GrowableArray<FileMatch> matches;
    FindFileMatches(Short(mask), matches);
    EXPECT_EQ(PlatformStatus.system, 0) << mask;
    std::vector<std::string> names;
    for (int i = 0; i < matches.Count(); ++i) {
      std::string name = Str(matches[i].name);
      auto date = dates_.find(Upper(name));
      EXPECT_TRUE(date != dates_.end() && date->second == matches[i].date) << mask << ": " << name;
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::string listed;
    for (const std::string& name : names) listed += name + ";";
    return listed;
  }

  std::map<std::string, PackedFileTime> dates_;
  std::vector<std::string> made_;
};

const DateParts kCreated = {2020, 5, 5, 5, 5, 4};

TEST_F(Win32FileSeriesTest, MasksMatchAsTheSystemsSearchMatches) {
  Make("nodelist.362", {2023, 12, 28, 8, 0, 0}, kCreated);
  Make("NODELIST.003", {2024, 1, 3, 8, 0, 2}, kCreated);
  Make("nodelist.a12", {2024, 10, 27, 0, 30, 0}, kCreated);
  Make("readme", {2024, 3, 31, 3, 0, 0}, kCreated);
  Make("longername.txt", {2024, 7, 15, 12, 0, 58}, kCreated);
  Make("con.txt", {2024, 2, 29, 23, 59, 58}, kCreated);
  Make("nul", {2024, 2, 29, 23, 59, 58}, kCreated);
  MakeDir("nodelist.dir");
  struct Row {
    const char* mask;
    const char* matches;
  };
  const Row kRows[] = {
      {"nodelist.*", "NODELIST.003;nodelist.362;nodelist.a12;"},
      {"NODELIST.3?2", "nodelist.362;"},
      {"nodelist.3??", "nodelist.362;"},
      {"nodelist.??", ""},
      {"*", "NODELIST.003;longername.txt;nodelist.362;nodelist.a12;readme;"},
      {"*.*", "NODELIST.003;longername.txt;nodelist.362;nodelist.a12;readme;"},
      {"n*2", "nodelist.362;nodelist.a12;"},
      {"*.txt", "longername.txt;"},
      {"longer*.TXT", "longername.txt;"},
      {"README", "readme;"},
      {"none.*", ""},
      {"nodir\\*", ""},
      {"nodelist.d*", ""},
      {"nodelist.dir", ""},
      {"con.txt", ""},
      {"c*.txt", ""},
      {"nul", ""},
      {"\\\\.\\nul\\*", ""},
      {"\\\\.\\pipe\\*", ""},
      {"n*", "NODELIST.003;nodelist.362;nodelist.a12;"},
  };
  for (const Row& row : kRows) EXPECT_EQ(Matches(row.mask), row.matches) << row.mask;
}

// Wildcards in a directory's name are no name the system searches for: a failure of the search,
// not a search that found nothing.
TEST_F(Win32FileSeriesTest, SearchThatTheSystemRefusesFails) {
  GrowableArray<FileMatch> matches;
  FindFileMatches("a*\\b*", matches);
  EXPECT_EQ(PlatformStatus.system, static_cast<int32_t>(ERROR_INVALID_NAME));
  EXPECT_EQ(matches.Count(), 0);
}

// The search goes through a '/' that the program's own paths take as part of a name: the match
// carries that part, so that the program's directory of the mask and the match name the file
// that was found, never one of the same last part beside the program.
TEST_F(Win32FileSeriesTest, MatchCarriesTheDirectoriesTheSearchWentThrough) {
  MakeDir("sub");
  Make("sub\\nodelist.362", {2024, 1, 3, 8, 0, 2}, kCreated);
  struct Row {
    const char* mask;
    const char* match;
  };
  const Row kRows[] = {
      {"sub/nodelist.*", "sub/nodelist.362"},
      {"sub\\nodelist.*", "nodelist.362"},
      {"./sub/nodelist.3?2", "./sub/nodelist.362"},
  };
  for (const Row& row : kRows) {
    GrowableArray<FileMatch> matches;
    FindFileMatches(Short(row.mask), matches);
    ASSERT_EQ(matches.Count(), 1) << row.mask;
    EXPECT_EQ(Str(matches[0].name), row.match) << row.mask;
    EXPECT_EQ(matches[0].date, PackFileTime({2024, 1, 3, 8, 0, 2})) << row.mask;
    ShortStr found = DirectoryPart(Short(row.mask));
    ASSERT_TRUE(found.Append(matches[0].name));
    EXPECT_EQ(FileDate(found), matches[0].date) << row.mask;
  }
}

// Wine shows the host's files as drive Z:, its device nodes among them, listed as files.
TEST_F(Win32FileSeriesTest, HostDeviceNodesNeverMatch) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA("Z:\\dev\\null", &found);
  if (search == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no host device nodes to be seen";
  FindClose(search);
  for (const char* mask : {"Z:\\dev\\nul*", "Z:\\dev\\zero", "Z:/dev/null"}) {
    EXPECT_EQ(Matches(mask), "") << mask;
  }
}

// The arrival is the creation date, in local time by the rule in force at that date. Wine keeps
// no creation date of its own: it gives the last write's for it, and so must the arrival there.
TEST_F(Win32FileSeriesTest, ArrivalDateIsTheCreationDate) {
  const DateParts kWritten[] = {{2024, 7, 15, 0, 30, 0}, {2024, 1, 15, 0, 30, 0}};
  const DateParts kMade[] = {{2024, 1, 16, 23, 30, 0}, {2024, 7, 16, 23, 30, 0}};
  for (int i = 0; i < 2; ++i) {
    std::string name = "file" + std::to_string(i);
    Make(name, kWritten[i], kMade[i]);
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    FILETIME created = {}, written = {};
    ASSERT_TRUE(GetFileTime(h, &created, nullptr, &written));
    CloseHandle(h);
    bool kept = CompareFileTime(&created, &written) != 0;
    EXPECT_EQ(FileDate(Short(name)), PackFileTime(kWritten[i]));
    EXPECT_EQ(FileArrivalDate(Short(name)), PackFileTime(kept ? kMade[i] : kWritten[i])) << name;
  }
  MakeDir("dir");
  EXPECT_TRUE(IsToday(UnpackFileTime(FileArrivalDate("dir"))));
  for (const char* name : {"none", "nodir\\none", "NUL", "con.txt"}) {
    EXPECT_EQ(FileArrivalDate(name), kMissingFile) << name;
    EXPECT_NE(PlatformStatus.system, 0) << name;
  }
}

}  // namespace
}  // namespace hatchlet
