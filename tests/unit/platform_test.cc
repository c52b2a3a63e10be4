// The host platform layer: paths, file dates, text files with the pending error, marker files,
// the environment and the heap meter.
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

  // An error that any later operation must leave alone.
  static void MakeErrorPending() {
    TextFile never_opened;
    never_opened.Close();
    ASSERT_FALSE(IoOk());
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

void ExpectSameParts(const DateParts& got, const DateParts& want) {
  EXPECT_EQ(got.year, want.year);
  EXPECT_EQ(got.month, want.month);
  EXPECT_EQ(got.day, want.day);
  EXPECT_EQ(got.hour, want.hour);
  EXPECT_EQ(got.minute, want.minute);
  EXPECT_EQ(got.second, want.second);
}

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
    PlatformStatus = 0;
    EXPECT_EQ(FileDate(name), kMissingFile);
    EXPECT_NE(PlatformStatus, 0);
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
    PlatformStatus = -1;
    EXPECT_EQ(FileDate("job.flg"), PackFileTime(d));
    EXPECT_EQ(PlatformStatus, 0);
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

// --- Text files: reading ----------------------------------------------------------------------

using TextFileTest = TempDirTest;

// Every line until AtEnd, read through a buffer of that size (0: the default one).
std::vector<std::string> ReadAllLines(const std::string& name, int buffer_size) {
  std::vector<std::string> lines;
  TextFile file;
  ClearIoError();
  EXPECT_TRUE(OpenForReading(file, Short(name)));
  if (buffer_size > 0) file.SetBuffer(buffer_size);
  while (!file.AtEnd() && lines.size() < 10000) lines.push_back(Str(file.ReadLine()));
  EXPECT_TRUE(IoOk());
  file.Close();
  EXPECT_TRUE(IoOk());
  return lines;
}

TEST_F(TextFileTest, ReadLineAndAtEnd) {
  const std::string x255(255, 'x');
  const std::string a127(127, 'a');
  const std::string a128(128, 'a');
  std::string lf_text;
  for (int i = 0; i < 100; ++i) lf_text += "line\n";
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
  };
  const Case kCases[] = {
      {"empty", "", {}},
      {"no line end", "abc", {"abc"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      // Files written by a Linux editor read as written: a lone LF ends a line too.
      {"LF only", "a\nb\nc\n", {"a", "b", "c"}},
      {"LF only, many lines", lf_text, std::vector<std::string>(100, "line")},
      {"blank lines", "a\r\n\r\nb\r\r\nc", {"a", "", "b", "", "c"}},
      {"CR LF is one line end, the LF after it another", "a\r\n\nb", {"a", "", "b"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"mixed line ends", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"end-of-file byte mid-line",
       "ab\x1A"
       "cd\r\nef",
       {"ab"}},
      {"end-of-file byte first",
       "\x1A"
       "abc",
       {}},
      {"end-of-file byte after CR", "a\r\x1A\nb", {"a"}},
      {"end-of-file byte at a line start", "a\r\n\x1A\r\nb", {"a"}},
      {"300-byte line", std::string(300, 'x') + "\r\nnext", {x255, "next"}},
      {"255-byte line", x255 + "\r\nn", {x255, "n"}},
      {"256-byte line", std::string(256, 'x') + "\rn", {x255, "n"}},
      {"300-byte line ended by LF", std::string(300, 'x') + "\nnext", {x255, "next"}},
      // Line ends split by the end of the default 128-byte buffer.
      {"CR last in buffer, LF first in next", a127 + "\r\nb", {a127, "b"}},
      {"CR last in buffer, no LF", a127 + "\rb", {a127, "b"}},
      {"CR first in next buffer", a128 + "\r\nb", {a128, "b"}},
      {"end-of-file byte first in next buffer", a128 + "\x1A\r\nb", {a128}},
  };
  for (int buffer_size : {0, 1, 8192}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(testing::Message() << c.name << ", buffer " << buffer_size);
      Put("t.txt", c.content);
      EXPECT_EQ(ReadAllLines("t.txt", buffer_size), c.lines);
    }
  }
}

TEST_F(TextFileTest, ReadsAcrossManyBuffersAndABufferChangeMidFile) {
  // Lines of every length from 0 to 300, ending alternately in CR LF and CR: about 45000 bytes.
  std::string content;
  std::vector<std::string> expected;
  for (int length = 0; length <= 300; ++length) {
    std::string line;
    for (int i = 0; i < length; ++i) line += static_cast<char>('a' + (i + length) % 26);
    content += line + (length % 2 == 0 ? "\r\n" : "\r");
    expected.push_back(line.substr(0, 255));
  }
  Put("big.txt", content);
  for (int buffer_size : {0, 7, 8192}) {
    SCOPED_TRACE(buffer_size);
    EXPECT_EQ(ReadAllLines("big.txt", buffer_size), expected);
  }

  // Bytes already buffered are kept when the buffer grows.
  TextFile file;
  ASSERT_TRUE(OpenForReading(file, "big.txt"));
  std::vector<std::string> lines;
  for (int i = 0; i < 12; ++i) lines.push_back(Str(file.ReadLine()));
  file.SetBuffer(8192);
  while (!file.AtEnd() && lines.size() < 1000) lines.push_back(Str(file.ReadLine()));
  EXPECT_TRUE(IoOk());
  file.Close();
  EXPECT_EQ(lines, expected);
}

TEST_F(TextFileTest, EndOfFileByteIsNeverConsumed) {
  Put("t.txt",
      "ab\x1A"
      "cd\r\n");
  TextFile file;
  ASSERT_TRUE(OpenForReading(file, "t.txt"));
  EXPECT_EQ(Str(file.ReadLine()), "ab");
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(file.AtEnd());
    EXPECT_EQ(Str(file.ReadLine()), "");
  }
  EXPECT_TRUE(IoOk());
  file.Close();
}

// --- Text files: the pending error ------------------------------------------------------------

TEST_F(TextFileTest, FailedOpenLeavesNoErrorPending) {
  ASSERT_EQ(mkdir("dir", 0777), 0);
  struct Case {
    const char* name;
    bool (*open)(TextFile&, const ShortStr&);
    const char* file;
  };
  const Case kCases[] = {
      {"read missing", OpenForReading, "missing.txt"},
      {"read directory", OpenForReading, "dir"},
      {"read in missing directory", OpenForReading, "nodir/x.txt"},
      {"append missing", OpenForAppend, "missing.txt"},
      {"append directory", OpenForAppend, "dir"},
      {"rewrite directory", OpenForRewrite, "dir"},
      {"rewrite in missing directory", OpenForRewrite, "nodir/x.txt"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MakeErrorPending();  // opening clears an error left by earlier work, too
    TextFile file;
    EXPECT_FALSE(c.open(file, c.file));
    EXPECT_TRUE(IoOk());
    // The file stayed closed.
    file.Close();
    EXPECT_FALSE(IoOk());
    ClearIoError();
  }
  EXPECT_FALSE(Exists("missing.txt"));
}

TEST_F(TextFileTest, CloseOfAClosedFileSetsTheError) {
  TextFile file;
  file.Close();
  EXPECT_FALSE(IoOk());
  EXPECT_NE(IoError(), 0);
  EXPECT_FALSE(IoOk());  // testing does not clear it
  ClearIoError();

  ASSERT_TRUE(OpenForRewrite(file, "t.txt"));
  file.Close();
  EXPECT_TRUE(IoOk());
  file.Close();
  EXPECT_FALSE(IoOk());
}

TEST_F(TextFileTest, WrongModeSetsTheError) {
  Put("t.txt", "line\r\n");
  TextFile reading;
  ASSERT_TRUE(OpenForReading(reading, "t.txt"));
  reading.Write("x");
  EXPECT_FALSE(IoOk());
  ClearIoError();
  reading.Close();

  TextFile writing;
  ASSERT_TRUE(OpenForRewrite(writing, "w.txt"));
  EXPECT_EQ(Str(writing.ReadLine()), "");
  EXPECT_FALSE(IoOk());
  ClearIoError();
  EXPECT_TRUE(writing.AtEnd());
  EXPECT_FALSE(IoOk());
  ClearIoError();
  writing.Close();
  EXPECT_EQ(Get("t.txt"), "line\r\n");
}

TEST_F(TextFileTest, ReadingWhileAnErrorIsPendingDoesNothing) {
  Put("t.txt", "one\r\ntwo\r\n");
  TextFile file;
  ASSERT_TRUE(OpenForReading(file, "t.txt"));
  MakeErrorPending();
  int32_t pending = IoError();
  EXPECT_TRUE(file.AtEnd());
  EXPECT_EQ(Str(file.ReadLine()), "");
  EXPECT_EQ(IoError(), pending);
  ClearIoError();
  // Nothing was consumed.
  EXPECT_FALSE(file.AtEnd());
  EXPECT_EQ(Str(file.ReadLine()), "one");
  EXPECT_EQ(Str(file.ReadLine()), "two");
  EXPECT_TRUE(file.AtEnd());
  file.Close();
  EXPECT_TRUE(IoOk());
}

TEST_F(TextFileTest, WritingWhileAnErrorIsPendingDoesNothing) {
  TextFile file;
  ASSERT_TRUE(OpenForRewrite(file, "t.txt"));
  file.WriteLine("kept");
  MakeErrorPending();
  file.WriteLine("lost");
  file.Write("lost");
  file.SetBuffer(8192);  // must not write out what is buffered either
  EXPECT_EQ(Get("t.txt"), "");
  ClearIoError();
  file.WriteLine("also kept");
  file.Close();
  EXPECT_TRUE(IoOk());
  EXPECT_EQ(Get("t.txt"), "kept\r\nalso kept\r\n");
}

// --- Text files: writing ----------------------------------------------------------------------

TEST_F(TextFileTest, WriteLineEndsEachLineWithCrLf) {
  const std::string full(255, 'f');
  TextFile file;
  ASSERT_TRUE(OpenForRewrite(file, "t.txt"));
  file.WriteLine("abc");
  file.Write("de");
  file.WriteLine("");
  file.WriteLine(Short(full));  // a full text still gets its line end
  file.Close();
  EXPECT_TRUE(IoOk());
  EXPECT_EQ(Get("t.txt"), "abc\r\nde\r\n" + full + "\r\n");
}

TEST_F(TextFileTest, WritesAcrossBufferBoundaries) {
  std::string expected;
  for (int buffer_size : {0, 8192}) {
    SCOPED_TRACE(buffer_size);
    TextFile file;
    ASSERT_TRUE(OpenForRewrite(file, "t.txt"));
    if (buffer_size > 0) file.SetBuffer(buffer_size);
    expected.clear();
    for (int i = 0; i < 400; ++i) {
      std::string line(static_cast<size_t>(i % 200), static_cast<char>('a' + i % 26));
      file.WriteLine(Short(line));
      expected += line + "\r\n";
    }
    file.Close();
    EXPECT_TRUE(IoOk());
    EXPECT_EQ(Get("t.txt"), expected);
  }
}

TEST_F(TextFileTest, RewriteCreatesOrCutsAndAppendNeedsAnExistingFile) {
  TextFile file;
  EXPECT_FALSE(OpenForAppend(file, "new.txt"));
  EXPECT_FALSE(Exists("new.txt"));

  ASSERT_TRUE(OpenForRewrite(file, "new.txt"));
  file.WriteLine("first");
  file.Close();
  EXPECT_EQ(Get("new.txt"), "first\r\n");

  ASSERT_TRUE(OpenForAppend(file, "new.txt"));
  file.WriteLine("second");
  file.Close();
  EXPECT_EQ(Get("new.txt"), "first\r\nsecond\r\n");

  ASSERT_TRUE(OpenForRewrite(file, "new.txt"));
  file.WriteLine("third");
  file.Close();
  EXPECT_TRUE(IoOk());
  EXPECT_EQ(Get("new.txt"), "third\r\n");
}

TEST_F(TextFileTest, AppendCutsAtTheFirstEndOfFileByteOfTheLast128Bytes) {
  // `at` puts an end-of-file byte at that offset of a 200-byte text.
  auto with_marks = [](std::initializer_list<int> at) {
    std::string text(200, 't');
    for (int i : at) text[static_cast<size_t>(i)] = '\x1A';
    return text;
  };
  struct Case {
    const char* name;
    std::string before;
    std::string kept;
  };
  const Case kCases[] = {
      {"empty", "", ""},
      {"no marker", "text\r\n", "text\r\n"},
      {"marker at the end", "text\r\n\x1A", "text\r\n"},
      {"several markers", "text\x1A\x1A\x1A", "text"},
      {"first of two markers", "te\x1Axt\x1A", "te"},
      {"marker at the start of a short file",
       "\x1A"
       "abc",
       ""},
      {"marker before the window", with_marks({71}), with_marks({71})},
      {"marker opening the window", with_marks({72}), with_marks({72}).substr(0, 72)},
      {"first marker inside the window", with_marks({50, 150, 199}),
       with_marks({50}).substr(0, 150)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Put("t.txt", c.before);
    TextFile file;
    ASSERT_TRUE(OpenForAppend(file, "t.txt"));
    file.WriteLine("new");
    file.Close();
    EXPECT_TRUE(IoOk());
    EXPECT_EQ(Get("t.txt"), c.kept + "new\r\n");
  }
}

// --- Marker files -----------------------------------------------------------------------------

TEST_F(TextFileTest, LongLinesComeInPartsOf255Bytes) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::pair<size_t, bool>> parts;  // length, line ended after it
  };
  const Case kCases[] = {
      {"255 bytes and CR", std::string(255, 'x') + "\rn", {{255, true}, {1, true}}},
      {"255 bytes at the end of the file", std::string(255, 'x'), {{255, true}}},
      {"255 bytes and the end-of-file byte", std::string(255, 'x') + "\x1A", {{255, true}}},
      {"256 bytes", std::string(256, 'x') + "\r\n", {{255, false}, {1, true}}},
      {"600 bytes and LF",
       std::string(600, 'x') + "\nn",
       {{255, false}, {255, false}, {90, true}, {1, true}}},
      {"510 bytes", std::string(510, 'x') + "\r", {{255, false}, {255, true}}},
  };
  for (int buffer_size : {0, 7, 8192}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(testing::Message() << c.name << ", buffer " << buffer_size);
      Put("t.txt", c.content);
      TextFile file;
      ASSERT_TRUE(OpenForReading(file, "t.txt"));
      if (buffer_size > 0) file.SetBuffer(buffer_size);
      std::vector<std::pair<size_t, bool>> parts;
      while (!file.AtEnd() && parts.size() < 10) {
        bool ended = false;
        std::string part = Str(file.ReadLinePart(ended));
        parts.push_back({part.size(), ended});
      }
      EXPECT_EQ(parts, c.parts);
      EXPECT_TRUE(IoOk());
      file.Close();
    }
  }
}

// --- Marker files -----------------------------------------------------------------------------

using TextFileMarkerTest = TempDirTest;

TEST_F(TextFileMarkerTest, CreatesOrEmptiesAndDatesAsAsked) {
  struct Case {
    const char* name;
    bool exists;
    std::string content;
    DateParts when;
  };
  const Case kCases[] = {
      {"absent", false, "", {2026, 12, 24, 23, 59, 58}},
      {"already empty and old", true, "", {2026, 1, 1, 0, 0, 0}},
      {"old with content", true, "some text\r\n", {2030, 6, 30, 12, 30, 44}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    unlink("job.flg");
    if (c.exists) {
      Put("job.flg", c.content);
      SetLocalMtime("job.flg", {2001, 2, 3, 4, 5, 6});
    }
    MakeErrorPending();  // cleared on the way in
    EXPECT_TRUE(CreateEmptyFile("job.flg", PackFileTime(c.when)));
    EXPECT_TRUE(IoOk());
    EXPECT_EQ(Get("job.flg"), "");
    ExpectSameParts(UnpackFileTime(FileDate("job.flg")), c.when);
  }
}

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
    EXPECT_FALSE(EmptyFileCanBeMade(name));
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

TEST_F(TextFileMarkerTest, CanBeMadeLeavesEverythingAsItWas) {
  Put("old.flg", "content");
  SetLocalMtime("old.flg", {2001, 2, 3, 4, 5, 6});
  MakeDir("ro");
  EXPECT_TRUE(EmptyFileCanBeMade("new.flg"));
  EXPECT_FALSE(Exists("new.flg"));
  EXPECT_TRUE(EmptyFileCanBeMade("old.flg"));
  EXPECT_EQ(Get("old.flg"), "content");
  ExpectSameParts(UnpackFileTime(FileDate("old.flg")), {2001, 2, 3, 4, 5, 6});
  EXPECT_FALSE(EmptyFileCanBeMade("nodir/new.flg"));
  EXPECT_FALSE(Exists("nodir"));
  if (geteuid() != 0) {  // root writes anywhere
    ASSERT_EQ(chmod("ro", 0555), 0);
    EXPECT_FALSE(EmptyFileCanBeMade("ro/new.flg"));
    ASSERT_EQ(chmod("old.flg", 0444), 0);
    EXPECT_FALSE(EmptyFileCanBeMade("old.flg"));
    chmod("ro", 0755);
  }
  EXPECT_TRUE(IoOk());
}

TEST_F(TextFileMarkerTest, FailureLeavesNoErrorPending) {
  ASSERT_EQ(mkdir("dir", 0777), 0);
  for (const char* name : {"nodir/job.flg", "dir"}) {
    SCOPED_TRACE(name);
    MakeErrorPending();
    EXPECT_FALSE(CreateEmptyFile(name, PackFileTime(DateParts{2026, 1, 1, 0, 0, 0})));
    EXPECT_TRUE(IoOk());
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
