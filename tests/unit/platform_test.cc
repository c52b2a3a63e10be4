// The host platform layer: paths, file dates, flag files where another user planted something
// or where this user may not write, the environment and the heap meter. Text files and flag
// files as every build has them are tested in text_file_test.cc.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "scratch_dir.h"
#include "test_text.h"
#include "text/text.h"
#include "unprivileged.h"

namespace hatchlet {
namespace {

// Runs in a fresh temporary directory that is the current directory.
class TempDirTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    ClearIoError();
  }

  void TearDown() override {
    ClearIoError();
    ScratchDirTest::TearDown();
  }

  // Gives the entry the modification time of that local date and time.
  static void SetLocalMtime(const std::string& name, const DateParts& d) {
    struct tm local {};
    local.tm_year = d.year - 1900;
    local.tm_mon = d.month - 1;
    local.tm_mday = d.day;
    local.tm_hour = d.hour;
    local.tm_min = d.minute;
    local.tm_sec = d.second;
    local.tm_isdst = -1;
    time_t when = mktime(&local);
    ASSERT_NE(when, static_cast<time_t>(-1));
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0) << name;
  }

  static time_t Mtime(const std::string& name) {
    struct stat st {};
    if (stat(name.c_str(), &st) != 0) return -1;
    return st.st_mtime;
  }
};

// --- Paths ------------------------------------------------------------------------------------

TEST(PathPartsTest, SplitAtTheLastSeparatorOfAnyKind) {
  struct Case {
    std::string path;
    std::string directory;
    std::string name;
  };
  const Case kCases[] = {
      {"NAME.FLG", "", "NAME.FLG"},
      {"", "", ""},
      {"D:\\A\\B.TXT", "D:\\A\\", "B.TXT"},
      {"C:NAME", "C:", "NAME"},
      {"A:\\X\\", "A:\\X\\", ""},
      {"/var/spool/flag.bsy", "/var/spool/", "flag.bsy"},
      {"/", "/", ""},
      {"a//b", "a//", "b"},
      // On the host "/", "\" and ":" all separate, whichever comes last.
      {"dir/sub\\name", "dir/sub\\", "name"},
      {"dir\\sub/name", "dir\\sub/", "name"},
      {"a\\b/c:d.e", "a\\b/c:", "d.e"},
      {"name.ext.", "", "name.ext."},
      {std::string(255, 'n'), "", std::string(255, 'n')},
      {std::string(254, 'd') + "/", std::string(254, 'd') + "/", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Str(DirectoryPart(Short(c.path))), c.directory);
    EXPECT_EQ(Str(NamePart(Short(c.path))), c.name);
  }
}

using FullPathTest = TempDirTest;

TEST_F(FullPathTest, ResolvesAgainstTheCurrentDirectoryByText) {
  // "$" stands for the current directory.
  struct Case {
    std::string name;
    std::string full;
  };
  const Case kCases[] = {
      {"", "$"},
      {".", "$"},
      {"flag.bsy", "$/flag.bsy"},
      {"Sub/File.CFG", "$/Sub/File.CFG"},
      {"a/./b", "$/a/b"},
      {"./a", "$/a"},
      {"a/../b", "$/b"},
      {"a/b/../../c", "$/c"},
      {"a//b///c", "$/a/b/c"},
      {"sub/", "$/sub/"},
      // Only whole "." and ".." components are special.
      {"..a/.b/c..", "$/..a/.b/c.."},
      {"a/.../b", "$/a/.../b"},
      // A backslash is an ordinary byte of a host name.
      {"a\\b", "$/a\\b"},
      {"/", "/"},
      {"//x///y", "/x/y"},
      {"/etc/../usr//lib/./x", "/usr/lib/x"},
      {"/..", "/"},
      {"/../../x", "/x"},
      {"/a/b/..", "/a"},
      {std::string(250, 'n'), "$/" + std::string(250, 'n')},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string full = c.full;
    if (full[0] == '$') full.replace(0, 1, dir_);
    EXPECT_EQ(Str(FullPath(Short(c.name))), full.substr(0, 255));
  }
  std::string parent = dir_.substr(0, dir_.rfind('/'));
  EXPECT_EQ(Str(FullPath("..")), parent.empty() ? "/" : parent);
  EXPECT_EQ(Str(FullPath("../x")), parent + "/x");
}

TEST_F(FullPathTest, AFullPathOver255BytesDoesNotFit) {
  // A current directory that leaves room for a short name only.
  std::string deep = dir_;
  while (deep.size() < 230) {
    std::string part(std::min<size_t>(60, 239 - deep.size()), 'd');
    ASSERT_EQ(mkdir((deep + "/" + part).c_str(), 0755), 0);
    deep += "/" + part;
  }
  ASSERT_EQ(chdir(deep.c_str()), 0);
  size_t room = 255 - deep.size() - 1;
  struct Case {
    std::string name;
    bool fits;
  };
  const Case kCases[] = {
      {std::string(room, 'n'), true},
      {std::string(room + 1, 'n'), false},
      {"incs/" + std::string(room, 'p'), false},
      {"x/../" + std::string(room, 'n'), true},  // resolved before it is judged
      {"/" + std::string(254, 'a'), true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ShortStr full;
    EXPECT_EQ(FullPathFits(Short(c.name), full), c.fits);
    if (c.fits) {
      EXPECT_EQ(Str(full), Str(FullPath(Short(c.name))));
    }
  }
}

TEST_F(FullPathTest, AtTheRootDotDotStaysThere) {
  ASSERT_EQ(chdir("/"), 0);
  for (const char* name : {"", ".", "..", "../..", "./"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Str(FullPath(name)), "/");
  }
  EXPECT_EQ(Str(FullPath("../x")), "/x");
  EXPECT_EQ(Str(FullPath("x")), "/x");
}

// --- File dates -------------------------------------------------------------------------------

TEST(FileDatePackingTest, BitLayoutRoundTrips) {
  struct Case {
    DateParts parts;
    uint32_t packed;
  };
  const Case kCases[] = {
      {{1980, 1, 1, 0, 0, 0}, 0x00210000},
      {{2000, 6, 15, 10, 20, 30}, 0x28CF528F},
      // From 2044 on the sign bit is set; such a date is still no missing file.
      {{2044, 2, 29, 12, 0, 0}, 0x805D6000},
      {{2107, 12, 31, 23, 59, 58}, 0xFF9FBF7D},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.packed);
    EXPECT_EQ(static_cast<uint32_t>(PackFileTime(c.parts)), c.packed);
    ExpectSameParts(UnpackFileTime(static_cast<PackedFileTime>(c.packed)), c.parts);
  }
}

TEST(FileDatePackingTest, OddSecondsLoseTheirLastBit) {
  ExpectSameParts(UnpackFileTime(PackFileTime({2021, 6, 15, 13, 45, 59})),
                  {2021, 6, 15, 13, 45, 58});
}

TEST(FileDatePackingTest, MissingFileUnpacksToADateThatNeverComes) {
  ExpectSameParts(UnpackFileTime(kMissingFile), {2107, 15, 31, 31, 63, 62});
  EXPECT_FALSE(IsToday(UnpackFileTime(kMissingFile)));
}

// Dates are checked in a zone east of UTC, so packing UTC instead of local time shows.
class FileDateTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    const char* tz = getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) old_tz_ = tz;
    setenv("TZ", "HLT-3", 1);
    tzset();
  }
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", old_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    TempDirTest::TearDown();
  }

  bool had_tz_ = false;
  std::string old_tz_;
};

TEST_F(FileDateTest, MissingNamesGiveMinusOne) {
  for (const char* name : {"missing.flg", "", "no/such/dir/x.flg"}) {
    SCOPED_TRACE(name);
    PlatformStatus = SystemError();
    EXPECT_EQ(FileDate(name), kMissingFile);
    EXPECT_NE(PlatformStatus.system, 0);
  }
}

TEST_F(FileDateTest, PacksTheLocalModificationTime) {
  const DateParts kDates[] = {
      {2021, 6, 15, 13, 45, 30}, {1999, 12, 31, 23, 59, 59}, {1980, 1, 1, 0, 0, 0},
      {2044, 3, 1, 0, 0, 0},     {2107, 12, 31, 23, 59, 58},
  };
  Put("job.flg", "");
  for (const DateParts& d : kDates) {
    SCOPED_TRACE(testing::Message() << d.year << "-" << d.month << "-" << d.day);
    SetLocalMtime("job.flg", d);
    PlatformStatus = SystemError(-1, -1);
    EXPECT_EQ(FileDate("job.flg"), PackFileTime(d));
    EXPECT_EQ(PlatformStatus.system, 0);
  }
}

TEST_F(FileDateTest, DirectoryGivesItsOwnDate) {
  ASSERT_EQ(mkdir("flags", 0777), 0);
  Put("flags/inside.flg", "");
  SetLocalMtime("flags/inside.flg", {2020, 1, 2, 3, 4, 6});
  SetLocalMtime("flags", {2019, 8, 7, 6, 5, 4});
  EXPECT_EQ(FileDate("flags"), PackFileTime({2019, 8, 7, 6, 5, 4}));
  EXPECT_EQ(FileDate(Short(dir_ + "/flags")), PackFileTime({2019, 8, 7, 6, 5, 4}));
}

TEST_F(FileDateTest, DateBeforeTheFormatStillNamesAnExistingFile) {
  Put("old.flg", "");
  SetLocalMtime("old.flg", {1975, 5, 5, 12, 0, 0});
  PackedFileTime t = FileDate("old.flg");
  EXPECT_NE(t, kMissingFile);
  EXPECT_EQ(UnpackFileTime(t).year, 1980);
}

// --- A series of files -------------------------------------------------------------------------

// Only regular files of the mask's directory match, each judged as the entry itself: a symlink
// (to a file or nowhere), a directory or a FIFO never does. Letter case as written.
TEST_F(FileDateTest, AMaskMatchesTheRegularFilesOfItsDirectoryAlone) {
  MakeDir("series");
  Put("series/nodelist.001", "");
  SetLocalMtime("series/nodelist.001", {2026, 12, 25, 10, 0, 0});
  Put("series/nodelist.362", "");
  SetLocalMtime("series/nodelist.362", {2026, 12, 28, 9, 30, 0});
  Put("series/NODELIST.363", "");
  Put("series/other.txt", "");
  ASSERT_EQ(symlink("nodelist.001", "series/nodelist.lnk"), 0);
  ASSERT_EQ(symlink("nowhere", "series/nodelist.dangling"), 0);
  ASSERT_EQ(mkfifo("series/nodelist.fifo", 0666), 0);
  MakeDir("series/nodelist.dir");
  for (const char* mask : {"series/nodelist.*", "./series/nodelist.???"}) {
    SCOPED_TRACE(mask);
    GrowableArray<FileMatch> matches;
    PlatformStatus = SystemError(-1, -1);
    FindFileMatches(ShortStr(mask), matches);
    EXPECT_FALSE(PlatformStatus.Failed());
    std::vector<std::string> found;
    for (int i = 0; i < matches.Count(); ++i) {
      DateParts d = UnpackFileTime(matches[i].date);
      found.push_back(Str(matches[i].name) + " " + std::to_string(d.day) + " " +
                      std::to_string(d.hour) + ":" + std::to_string(d.minute));
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"nodelist.001 25 10:0", "nodelist.362 28 9:30"}));
  }
  GrowableArray<FileMatch> here;
  FindFileMatches(ShortStr("nodelist.*"), here);  // the current directory holds none
  EXPECT_EQ(here.Count(), 0);
}

TEST_F(FileDateTest, AMissingDirectoryHasNoMatchesAndAnUnsearchableOneSaysSo) {
  GrowableArray<FileMatch> matches;
  PlatformStatus = SystemError(-1, -1);
  FindFileMatches(ShortStr("no/such/dir/*.zip"), matches);
  EXPECT_EQ(matches.Count(), 0);
  EXPECT_FALSE(PlatformStatus.Failed());
  MakeDir("closed");
  Put("closed/a.zip", "");
  ASSERT_EQ(chmod("closed", 0), 0);
  AsUnprivilegedUser(dir_, [] {
    GrowableArray<FileMatch> none;
    FindFileMatches(ShortStr("closed/*.zip"), none);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_TRUE(PlatformStatus.Failed());
  });
  ASSERT_EQ(chmod("closed", 0755), 0);
}

// A file copied or moved into place keeps the modification date it brought along; its arrival
// is the inode's change, which no one sets back.
TEST_F(FileDateTest, TheArrivalDateIsWhenTheFileCameWhereItIs) {
  Put("unpacked.lst", "");
  SetLocalMtime("unpacked.lst", {2001, 2, 3, 4, 5, 6});
  time_t now = time(nullptr);
  PackedFileTime arrival = FileArrivalDate(ShortStr("unpacked.lst"));
  EXPECT_EQ(FileDate(ShortStr("unpacked.lst")), PackFileTime({2001, 2, 3, 4, 5, 6}));
  auto packed = [](time_t t) {
    struct tm local {};
    localtime_r(&t, &local);
    return static_cast<uint32_t>(
        PackFileTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                      local.tm_min, local.tm_sec}));
  };
  // Within a few seconds of now, in local time.
  EXPECT_LE(packed(now - 4), static_cast<uint32_t>(arrival));
  EXPECT_LE(static_cast<uint32_t>(arrival), packed(now + 4));
  EXPECT_EQ(FileArrivalDate(ShortStr("missing.lst")), kMissingFile);
}

// --- Flag files and planted entries ---------------------------------------------------------

// What another local user may plant where a flag file or the error copy goes: nothing of it is
// ever written, emptied, created through or opened so that the run hangs.
class PlantedEntryTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    Put("victim", "precious");
    SetLocalMtime("victim", {2001, 2, 3, 4, 5, 6});
    ASSERT_EQ(symlink("victim", "link"), 0);
    ASSERT_EQ(symlink("nowhere/else", "dangling"), 0);
    ASSERT_EQ(symlink("absent", "dangling_here"), 0);
    ASSERT_EQ(mkfifo("fifo", 0666), 0);
    MakeDir("dir");
  }

  void ExpectVictimUntouched() {
    EXPECT_EQ(Get("victim"), "precious");
    ExpectSameParts(UnpackFileTime(FileDate("victim")), {2001, 2, 3, 4, 5, 6});
    EXPECT_FALSE(Exists("absent"));
  }

  static constexpr const char* kPlanted[] = {"link", "dangling",  "dangling_here", "fifo",
                                             "dir",  "/dev/null", "/dev/zero"};
};

TEST_F(PlantedEntryTest, WritersRefuseEveryPlantedEntry) {
  const PackedFileTime when = PackFileTime(DateParts{2026, 12, 24, 12, 0, 0});
  for (const char* name : kPlanted) {
    SCOPED_TRACE(name);
    EXPECT_EQ(HoldFlagFile(name), FlagHold::kCannotBeMade);
    EXPECT_FALSE(CreateEmptyFile(name, when));
    TextFile file;
    EXPECT_FALSE(OpenForRewrite(file, name));
    EXPECT_FALSE(OpenForAppend(file, name));
    EXPECT_TRUE(IoOk());
    ExpectVictimUntouched();
  }
}

TEST_F(PlantedEntryTest, ReadersFollowSymlinksButOpenOnlyRegularFiles) {
  for (const char* name : {"dangling", "fifo", "dir", "/dev/null", "/dev/zero"}) {
    SCOPED_TRACE(name);
    TextFile file;
    EXPECT_FALSE(OpenForReading(file, name));
    EXPECT_TRUE(IoOk());
  }
  TextFile file;
  ASSERT_TRUE(OpenForReading(file, "link"));
  EXPECT_EQ(Str(file.ReadLine()), "precious");
  file.Close();
}

// A flag file with a second name is never a flag: a flagname that names the job's own file, or
// a hard link to another file, must never have that file dated, let alone cut.
TEST_F(PlantedEntryTest, FileWithASecondNameIsNeverAFlag) {
  ASSERT_EQ(link("victim", "hardlink"), 0);
  for (const char* name : {"victim", "hardlink"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(HoldFlagFile(name), FlagHold::kCannotBeMade);
    ExpectVictimUntouched();
  }
}

using FlagFilePermissionTest = TempDirTest;

TEST_F(FlagFilePermissionTest, HeldOnlyWhereThisUserMayWrite) {
  Put("old.flg", "content");
  SetLocalMtime("old.flg", {2001, 2, 3, 4, 5, 6});
  ASSERT_EQ(chmod("old.flg", 0444), 0);
  MakeDir("ro");
  ASSERT_EQ(chmod("ro", 0555), 0);
  AsUnprivilegedUser(dir_, [this] {
    EXPECT_EQ(HoldFlagFile("ro/new.flg"), FlagHold::kCannotBeMade);
    EXPECT_EQ(HoldFlagFile("old.flg"), FlagHold::kCannotBeMade);
    EXPECT_EQ(Get("old.flg"), "content");
    ExpectSameParts(UnpackFileTime(FileDate("old.flg")), {2001, 2, 3, 4, 5, 6});
    EXPECT_EQ(Listing(), "old.flg;ro;");
  });
  chmod("ro", 0755);
}

// The flag is dated through the handle that holds it: a directory that became read-only while
// the processor ran cannot keep a job from being marked done.
TEST_F(FlagFilePermissionTest, DirectoryMadeReadOnlyDuringTheSendStillGetsItsFlag) {
  MakeDir("flags");
  if (RunningAsRoot()) {
    ASSERT_EQ(lchown("flags", kNobody, kNogroup), 0);
  }
  const DateParts when{2026, 12, 24, 12, 0, 0};
  AsUnprivilegedUser(dir_, [&] {
    ASSERT_EQ(HoldFlagFile("flags/job.flg"), FlagHold::kHeld);
    ASSERT_EQ(chmod("flags", 0555), 0);
    EXPECT_EQ(DateHeldFlag(PackFileTime(when)), FlagDating::kDated);
    ExpectSameParts(UnpackFileTime(FileDate("flags/job.flg")), when);
    chmod("flags", 0755);
  });
}

// A flag that a group shares belongs to one of its members; the others may write it but not date
// it as they choose, so they date it now, and leave its mode alone. Once the job's day has passed
// (the send ran past midnight), now would mark the new day's job sent: the flag is left as it was.
// A file of another user needs root to make; CI runs as root.
TEST_F(FlagFilePermissionTest, SharedFlagOfAnotherOwnerIsDatedNowOnTheJobsDayAlone) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs a file of another user";
  struct Case {
    const char* name;
    int32_t days_ago;  // of the job's moment
    FlagDating dating;
  };
  const Case kCases[] = {{"on the job's day", 0, FlagDating::kDated},
                         {"past midnight", 1, FlagDating::kDayPassed}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Put("shared.flg", "");
    SetLocalMtime("shared.flg", {2001, 2, 3, 4, 5, 6});
    time_t old = Mtime("shared.flg");
    ASSERT_EQ(chown("shared.flg", 0, kNogroup), 0);
    ASSERT_EQ(chmod("shared.flg", 0664), 0);
    DateParts moment = AddDays(ReadDate().local, -c.days_ago);
    moment.hour = 0;
    AsUnprivilegedUser(dir_, [&] {
      ASSERT_EQ(HoldFlagFile("shared.flg"), FlagHold::kHeld);
      time_t before = time(nullptr);
      EXPECT_EQ(DateHeldFlag(PackFileTime(moment)), c.dating);
      if (c.dating == FlagDating::kDated) {
        EXPECT_GE(Mtime("shared.flg"), before - 1);
        EXPECT_LE(Mtime("shared.flg"), time(nullptr) + 1);
      } else {
        EXPECT_EQ(Mtime("shared.flg"), old);
      }
    });
    struct stat st {};
    ASSERT_EQ(stat("shared.flg", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    unlink("shared.flg");
  }
}

// --- Environment ------------------------------------------------------------------------------

TEST(EnvValueTest, FindsOnlyTheExactName) {
  const std::string long_value(300, 'v');
  setenv("HATCHLET_UNIT_ENV", "C:\\CMD.EXE /k a=b", 1);
  setenv("HATCHLET_UNIT_EMPTY", "", 1);
  setenv("HATCHLET_UNIT_LONGX", "other", 1);
  setenv("HATCHLET_UNIT_LONG_VALUE", long_value.c_str(), 1);
  struct Case {
    const char* name;
    std::string value;
  };
  const Case kCases[] = {
      {"HATCHLET_UNIT_ENV", "C:\\CMD.EXE /k a=b"},
      {"hatchlet_unit_env", ""},  // host names are case-sensitive
      {"HATCHLET_UNIT_EN", ""},
      {"HATCHLET_UNIT_ENV_", ""},
      {"HATCHLET_UNIT_LONG", ""},  // only a longer name is set
      {"HATCHLET_UNIT_EMPTY", ""},
      {"HATCHLET_UNIT_LONG_VALUE", long_value.substr(0, 255)},
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Str(EnvValue(c.name)), c.value);
  }
  unsetenv("HATCHLET_UNIT_ENV");
  EXPECT_EQ(Str(EnvValue("HATCHLET_UNIT_ENV")), "");
  unsetenv("HATCHLET_UNIT_EMPTY");
  unsetenv("HATCHLET_UNIT_LONGX");
  unsetenv("HATCHLET_UNIT_LONG_VALUE");
}

// --- Heap meter -------------------------------------------------------------------------------

// Keeps the compiler from dropping an allocation nobody reads.
uint8_t* volatile heap_sink = nullptr;

TEST(HeapInUseTest, CountsBlocksByTheBlockRule) {
  struct Case {
    size_t request;
    int32_t counted;  // n + 4 rounded up to a multiple of 8, less 4
  };
  const Case kCases[] = {{1, 4}, {4, 4}, {5, 12}, {12, 12}, {13, 20}, {100, 100}, {8192, 8196}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.request);
    int32_t base = HeapInUse();
    heap_sink = new uint8_t[c.request];
    int32_t held = HeapInUse();
    delete[] heap_sink;
    int32_t freed = HeapInUse();
    EXPECT_EQ(held - base, c.counted);
    EXPECT_EQ(freed, base);
  }
}

}  // namespace
}  // namespace hatchlet
