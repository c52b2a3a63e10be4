// Text files with the pending error and flag files, over the build's own files, in every build.
// Where the builds differ, by the line-end rule, each keeps its own rows.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "scratch_dir.h"
#include "test_text.h"
#include "text/text.h"

namespace hatchlet {
namespace {

// Runs in a fresh temporary directory that is the current directory.
class TextFileTest : public ScratchDirTest {
 protected:
  // The pending error is shared by all text files, not held in one of them, so each test starts by
  // dropping whatever earlier work in the process left behind.
  void SetUp() override {
    ScratchDirTest::SetUp();
    ClearIoError();
  }

  // Several tests end with an error pending on purpose. It is cleared before the base class tidies
  // up, so that it does not reach the next test.
  void TearDown() override {
    ClearIoError();
    ScratchDirTest::TearDown();
  }

  // An error that any later operation must leave alone.
  static void MakeErrorPending() {
    // Closing a file that was never opened sets the error without touching the disk, so the
    // directory listings and file contents that the tests compare stay as they were.
    TextFile never_opened;
    never_opened.Close();
    ASSERT_FALSE(IoOk());
  }

  // Dates the file twenty years back, so that a date set later shows.
  static void MakeOld(const std::string& name) {
    namespace fs = std::filesystem;
    // The overload with an error code does not throw, so a failure is reported by the assertion
    // below together with the file's name.
    std::error_code error;
    // 7305 days are 20 years of 365.25 days.
    fs::last_write_time(name, fs::file_time_type::clock::now() - std::chrono::hours(24 * 7305),
                        error);
    ASSERT_FALSE(error) << name;
  }
};

// --- Reading ----------------------------------------------------------------------------------

// Every line until AtEnd, read through a buffer of that size (0: the default one).
std::vector<std::string> ReadAllLines(const std::string& name, int buffer_size) {
  // The loop below stops at 10000 lines, so a reader that never reaches its end gives a failed
  // comparison and not a hang.
  std::vector<std::string> lines;
  TextFile file;
  ClearIoError();
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning a
  // vector cannot do.
  EXPECT_TRUE(OpenForReading(file, Short(name)));
  // The buffer is set after the open and before the first read, so the whole file passes through a
  // buffer of this size.
  if (buffer_size > 0) file.SetBuffer(buffer_size);
  while (!file.AtEnd() && lines.size() < 10000) lines.push_back(Str(file.ReadLine()));
  // Checked before Close as well as after it, so that an error from reading is told apart from one
  // from closing.
  EXPECT_TRUE(IoOk());
  file.Close();
  EXPECT_TRUE(IoOk());
  return lines;
}

// One text and the lines that ReadAllLines must give for it. No lines at all means that AtEnd is
// true straight after the open.
struct ReadCase {
  const char* name;
  std::string content;
  std::vector<std::string> lines;
};

TEST_F(TextFileTest, ReadLineAndAtEnd) {
  // ReadLine gives at most 255 bytes of a line and drops the rest up to the line end: 300 bytes of
  // "x" read as 255, and the next call gives "next", not the other 45.
  const std::string x255(255, 'x');
  // With 127 bytes before it, a CR is at offset 127, the last byte of a 128-byte buffer; with 128
  // bytes before it, it is the first byte of the next one.
  const std::string a127(127, 'a');
  const std::string a128(128, 'a');
  std::string lf_text;
  for (int i = 0; i < 100; ++i) lf_text += "line\n";
  // Some literals are split after \x1A because a hex escape takes in every hex digit that follows:
  // "\x1Acd" would be one escape, not three bytes. In the blank lines case the CR after "b" ends
  // that line, and the CR LF behind it ends an empty one.
  std::vector<ReadCase> cases = {
      {"empty", "", {}},
      {"no line end", "abc", {"abc"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"blank lines", "a\r\n\r\nb\r\r\nc", {"a", "", "b", "", "c"}},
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
      // Line ends split by the end of the default 128-byte buffer.
      {"CR last in buffer, LF first in next", a127 + "\r\nb", {a127, "b"}},
      {"CR last in buffer, no LF", a127 + "\rb", {a127, "b"}},
      {"CR first in next buffer", a128 + "\r\nb", {a128, "b"}},
      {"end-of-file byte first in next buffer", a128 + "\x1A\r\nb", {a128}},
  };
  // A file reads as it was written on any system: a lone LF ends a line too.
  cases.insert(cases.end(),
               {
                   {"LF only", "a\nb\nc\n", {"a", "b", "c"}},
                   {"LF only, many lines", lf_text, std::vector<std::string>(100, "line")},
                   {"CR LF is one line end, the LF after it another", "a\r\n\nb", {"a", "", "b"}},
                   {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
                   {"mixed line ends", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
                   {"300-byte line ended by LF", std::string(300, 'x') + "\nnext", {x255, "next"}},
                   {"LF last in buffer", a127 + "\nb", {a127, "b"}},
                   {"LF first in next buffer", a128 + "\nb", {a128, "b"}},
               });
  // A buffer of one byte splits every CR LF pair, so the reader has to remember a CR across a
  // refill. With 8192 bytes each of these texts fits in one buffer. The lines must not depend on
  // the size.
  for (int buffer_size : {0, 1, 8192}) {
    for (const ReadCase& c : cases) {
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
    // The letters depend on both the position and the line's length, so bytes lost, repeated or
    // shifted at a refill change the text and not just its length.
    for (int i = 0; i < length; ++i) line += static_cast<char>('a' + (i + length) % 26);
    content += line + (length % 2 == 0 ? "\r\n" : "\r");
    // Lines of 256 to 300 bytes come back cut to 255, and the line after them must still start at
    // its own first byte.
    expected.push_back(line.substr(0, 255));
  }
  Put("big.txt", content);
  // Seven bytes are fewer than most of these lines hold, so a single line takes many refills and
  // the line ends fall at changing places in the buffer.
  for (int buffer_size : {0, 7, 8192}) {
    SCOPED_TRACE(buffer_size);
    EXPECT_EQ(ReadAllLines("big.txt", buffer_size), expected);
  }

  // Bytes already buffered are kept when the buffer grows.
  TextFile file;
  ASSERT_TRUE(OpenForReading(file, "big.txt"));
  std::vector<std::string> lines;
  // The first 12 lines hold 0 to 11 bytes, 66 in all, and 18 bytes of line ends: 84 bytes. With
  // the default 128-byte buffer, 44 bytes are read but not yet handed out when the buffer changes.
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
  // Two rounds, because the first ReadLine at the marker must not step over it: otherwise the
  // second round would find "cd". Reading at the end gives an empty text and is no error.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(file.AtEnd());
    EXPECT_EQ(Str(file.ReadLine()), "");
  }
  EXPECT_TRUE(IoOk());
  file.Close();
}

TEST_F(TextFileTest, LongLinesComeInPartsOf255Bytes) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::pair<size_t, bool>> parts;  // length, line ended after it
  };
  // A part of exactly 255 bytes counts as ended when a line end, the end-of-file byte or the end
  // of the file comes right after it. So 510 bytes and a CR give two parts, the second one ended,
  // and no empty third part.
  std::vector<Case> cases = {
      {"255 bytes and CR", std::string(255, 'x') + "\rn", {{255, true}, {1, true}}},
      {"255 bytes at the end of the file", std::string(255, 'x'), {{255, true}}},
      {"255 bytes and the end-of-file byte", std::string(255, 'x') + "\x1A", {{255, true}}},
      {"256 bytes", std::string(256, 'x') + "\r\n", {{255, false}, {1, true}}},
      {"510 bytes", std::string(510, 'x') + "\r", {{255, false}, {255, true}}},
  };
  // 600 bytes are 255 + 255 + 90; only the last of these parts ends the line, and "n" is a line of
  // its own.
  cases.push_back({"600 bytes and LF",
                   std::string(600, 'x') + "\nn",
                   {{255, false}, {255, false}, {90, true}, {1, true}}});
  for (int buffer_size : {0, 7, 8192}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", buffer " << buffer_size);
      Put("t.txt", c.content);
      TextFile file;
      ASSERT_TRUE(OpenForReading(file, "t.txt"));
      if (buffer_size > 0) file.SetBuffer(buffer_size);
      std::vector<std::pair<size_t, bool>> parts;
      // No case has more than four parts, so the limit of ten only stops a reader that makes no
      // progress.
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

// --- The pending error ------------------------------------------------------------------------

TEST_F(TextFileTest, FailedOpenLeavesNoErrorPending) {
  MakeDir("dir");
  struct Case {
    const char* name;
    bool (*open)(TextFile&, const ShortStr&);
    const char* file;
  };
  // Rewriting a missing file is not among the rows, since that creates it.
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
    // Close of a closed file sets the error, so an error here shows that the failed open did not
    // leave the file open.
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

  // The same object can be opened again after a Close that failed, and a second Close in a row is
  // an error once more.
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
  // AtEnd is true for a file open for writing, so a loop that reads until AtEnd stops there, with
  // the error set.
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
  // The value is kept to show that the calls below neither clear the pending error nor put another
  // in its place.
  int32_t pending = IoError();
  // True here means that reading cannot go on, not that the file is at its end: once the error is
  // cleared, AtEnd is false again and the first line is still to come.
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
  // The six bytes of "kept" and its line end are still in the buffer, so the file on disk is
  // empty. Had SetBuffer written them out, they would show here.
  EXPECT_EQ(Get("t.txt"), "");
  ClearIoError();
  file.WriteLine("also kept");
  file.Close();
  EXPECT_TRUE(IoOk());
  EXPECT_EQ(Get("t.txt"), "kept\r\nalso kept\r\n");
}

// --- Writing ----------------------------------------------------------------------------------

TEST_F(TextFileTest, WriteLineEndsEachLineWithCrLf) {
  // 255 bytes are the most a ShortStr holds, so the line end cannot be added to the text itself
  // before it is written.
  const std::string full(255, 'f');
  TextFile file;
  ASSERT_TRUE(OpenForRewrite(file, "t.txt"));
  file.WriteLine("abc");
  file.Write("de");
  // An empty WriteLine ends the line that Write began.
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
    // The lengths run twice from 0 to 199: 39800 bytes of text and 800 of line ends, 40600 in all,
    // which fills even the 8192-byte buffer four times over.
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

  // The new text is 7 bytes and the old one 15, so anything the open failed to cut would show
  // behind "third".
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
  // In 200 bytes the last 128 start at offset 72. A marker at 71 is therefore kept as text, and
  // one at 72 cuts the file to 72 bytes. With markers at 50, 150 and 199 the one at 50 stays and
  // the cut is at 150.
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

// --- Flag files -------------------------------------------------------------------------------

using FlagFileTest = TextFileTest;

TEST_F(FlagFileTest, CreatesOrEmptiesAndDatesAsAsked) {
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
    std::error_code ignored;
    // Each case starts without the file that the one before it left. The error code is ignored
    // because in the first case there is nothing to remove.
    std::filesystem::remove("job.flg", ignored);
    if (c.exists) {
      Put("job.flg", c.content);
      MakeOld("job.flg");
    }
    MakeErrorPending();  // cleared on the way in
    EXPECT_TRUE(CreateEmptyFile("job.flg", PackFileTime(c.when)));
    EXPECT_TRUE(IoOk());
    EXPECT_EQ(Get("job.flg"), "");
    // Compared unpacked, so that a failure names the field that differs.
    ExpectSameParts(UnpackFileTime(FileDate("job.flg")), c.when);
  }
}

// The flag file of a job: held for the job's lock, then dated, or let go as it was; a file made
// for the lock is dated as never sent until the job succeeds, and goes again should it not.
TEST_F(FlagFileTest, HeldFlagIsDatedOrLetGoAndNeverEmptied) {
  const DateParts kNeverSent{1980, 1, 1, 0, 0, 0};
  const DateParts kWhen{2026, 12, 24, 23, 59, 58};
  struct Case {
    const char* name;
    const char* before;  // null: no flag file
    bool dated;          // DateHeldFlag, else ReleaseHeldFlag
    bool left;           // a flag file is there afterwards
  };
  const Case kCases[] = {
      {"made, then dated", nullptr, true, true},
      {"made, then let go", nullptr, false, false},
      {"old and empty, dated", "", true, true},
      {"old with content, dated: the bytes stay", "some text\r\n", true, true},
      {"old with content, let go as it was", "some text\r\n", false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    std::filesystem::remove("job.flg", ignored);
    if (c.before != nullptr) {
      Put("job.flg", c.before);
      MakeOld("job.flg");
    }
    // Taken before the hold, which must not change the date of a file that was already there. It
    // is compared only in the cases that start with a file.
    const PackedFileTime old_date = FileDate("job.flg");
    ASSERT_EQ(HoldFlagFile("job.flg"), FlagHold::kHeld);
    ASSERT_TRUE(Exists("job.flg"));
    // A file made for the lock carries the never-sent date on disk as well as in HeldFlagDate, so
    // whoever reads its date meanwhile does not take the job for done.
    if (c.before == nullptr) {
      ExpectSameParts(UnpackFileTime(HeldFlagDate()), kNeverSent);
      ExpectSameParts(UnpackFileTime(FileDate("job.flg")), kNeverSent);
    } else {
      EXPECT_EQ(HeldFlagDate(), old_date);
    }
    if (c.dated) {
      EXPECT_EQ(DateHeldFlag(PackFileTime(kWhen)), FlagDating::kDated);
    } else {
      ReleaseHeldFlag();
    }
    // Dating a held flag lets it go just as releasing it does.
    EXPECT_EQ(HeldFlagDate(), kMissingFile);  // nothing held any more
    EXPECT_EQ(Exists("job.flg"), c.left);
    if (!c.left) continue;
    EXPECT_EQ(Get("job.flg"), c.before != nullptr ? c.before : "");
    if (c.dated) {
      ExpectSameParts(UnpackFileTime(FileDate("job.flg")), kWhen);
    } else {
      EXPECT_EQ(FileDate("job.flg"), old_date);
    }
  }
  // The last case leaves its flag file in place; nothing else, such as a helper file for the lock,
  // may be left beside it.
  EXPECT_EQ(Listing(), "job.flg;");
  EXPECT_TRUE(IoOk());
}

TEST_F(FlagFileTest, HoldingTheNextFlagLetsTheLastOneGo) {
  ASSERT_EQ(HoldFlagFile("a.flg"), FlagHold::kHeld);
  // One flag is held at a time, so this call first releases a.flg, which goes as it would with
  // ReleaseHeldFlag.
  ASSERT_EQ(HoldFlagFile("b.flg"), FlagHold::kHeld);
  EXPECT_FALSE(Exists("a.flg"));  // made for its lock, never dated
  EXPECT_EQ(DateHeldFlag(PackFileTime(DateParts{2026, 1, 2, 3, 4, 6})), FlagDating::kDated);
  EXPECT_EQ(DateHeldFlag(PackFileTime(DateParts{2026, 1, 2, 3, 4, 6})),
            FlagDating::kFailed);  // let go already
  ReleaseHeldFlag();               // nothing held: does nothing
  // The release after the dating must not remove b.flg: once dated, a file made for the lock
  // stays.
  EXPECT_EQ(Listing(), "b.flg;");
}

TEST_F(FlagFileTest, FlagThatCannotBeHeldIsNeitherMadeNorTouched) {
  MakeDir("dir");
  for (const char* name : {"nodir/job.flg", "dir"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(HoldFlagFile(name), FlagHold::kCannotBeMade);
    EXPECT_EQ(HeldFlagDate(), kMissingFile);
  }
  // The listing also shows that the missing directory was not made on the way to the flag file.
  EXPECT_EQ(Listing(), "dir;");
}

TEST_F(FlagFileTest, FailureLeavesNoErrorPending) {
  MakeDir("dir");
  for (const char* name : {"nodir/job.flg", "dir"}) {
    SCOPED_TRACE(name);
    // With an error already pending, the check below shows that the failing path clears the old
    // error too, and not only its own.
    MakeErrorPending();
    EXPECT_FALSE(CreateEmptyFile(name, PackFileTime(DateParts{2026, 1, 1, 0, 0, 0})));
    EXPECT_TRUE(IoOk());
  }
}

}  // namespace
}  // namespace hatchlet
