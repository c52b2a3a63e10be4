// The config reader when the system's file calls fail: a read that fails anywhere makes the file
// unreadable, however much of it was handled, and an included file's failure stays its own.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config.h"
#include "config_reader_support.h"
#include "memory_backend.h"
#include "platform/platform.h"
#include "test_text.h"

namespace hatchlet {
namespace {

namespace mem = memory_backend;
using mem::Call;

// The in-memory files and the pending I/O error are shared by the tests, so both are cleared
// before a test, and on leaving it must have closed its handles and cleared its error.
class MemoryConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    mem::Reset();
    ClearIoError();
  }
  void TearDown() override {
    // EXPECT rather than ASSERT, so that a failed check still lets the clearing below run.
    EXPECT_EQ(mem::OpenHandles(), 0) << "a handle was left open";
    EXPECT_TRUE(IoOk()) << "an I/O error was left pending";
    ClearIoError();
  }

  // The reader shows a file by its full name in upper case, so expected texts must go through the
  // same steps as the name it was given.
  static std::string Listed(const std::string& name) {
    return Str(UpperText(Short(mem::FullName(name))));
  }
  static std::string At(const std::string& name, int line) {
    return Listed(name) + "(" + std::to_string(line) + "): ";
  }
};

TEST_F(MemoryConfigTest, ReadThatFailsAnywhereMakesTheFileUnreadable) {
  const std::string three = Lines({"a 1", "b 2", "c 3"});
  const std::string long_line = "k " + std::string(300, 'v') + "\r\nnext 1\r\n";
  struct Case {
    const char* name;
    std::string body;
    // Offset, counted from 0, of the first byte that cannot be read. The end of the file is an
    // offset too: 15 for three lines of 5 bytes.
    int64_t unreadable_from;
    std::vector<std::string> handled;
  };
  // Each short line takes 5 bytes with its CR LF: 3 is the first CR, 4 its LF, 5 the start of the
  // second line and 7 the "2" in it. The long line has 302 bytes before its CR, so 270 fails
  // beyond the first 255 bytes but before the line's end, and nothing is handled.
  const Case kCases[] = {
      {"the first read", three, 0, {}},
      // A line is handled only once its end has been read.
      {"before the CR", three, 3, {}},
      {"the LF after the CR", three, 4, {}},
      {"looking ahead at the next line", three, 5, {"A 1"}},
      {"mid-line", three, 7, {"A 1"}},
      {"looking for the end of the file", three, 15, {"A 1", "B 2", "C 3"}},
      {"the rest of a line past 255 bytes", long_line, 270, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    mem::Put("main.cfg", c.body);
    mem::FailReadsFrom("main.cfg", c.unreadable_from);
    RecordingReader reader;
    EXPECT_EQ(reader.Parse("main.cfg"), ParseCannotRead);
    std::vector<std::string> expected;
    for (size_t i = 0; i < c.handled.size(); ++i) {
      expected.push_back("H " + At("main.cfg", static_cast<int>(i) + 1) + c.handled[i]);
    }
    EXPECT_EQ(reader.events, expected);
    // The main file's failure is told by the result of Parse alone; it raises no event and is not
    // counted.
    EXPECT_EQ(reader.ErrorCount(), 0);
    EXPECT_EQ(reader.IncludeNames(), std::vector<std::string>{Listed("main.cfg")});
    EXPECT_TRUE(IoOk());
    EXPECT_EQ(mem::OpenHandles(), 0);
  }
}

TEST_F(MemoryConfigTest, UnreadableIncludeIsAWarningAndTheIncludingFileReadsOn) {
  mem::Put("main.cfg", Lines({"first 1", "include sub.cfg", "include other.cfg", "last 4"}));
  // "sub 1" and its line end fill bytes 0 to 6, so a failure from byte 9 comes after the first
  // line is handled.
  mem::Put("sub.cfg", Lines({"sub 1", "sub 2"}));
  mem::FailReadsFrom("sub.cfg", 9);  // within its second line
  mem::Put("other.cfg", Lines({"other 1"}));
  RecordingReader reader;
  EXPECT_EQ(reader.Parse("main.cfg"), ParseOk);
  EXPECT_EQ(reader.events, (std::vector<std::string>{
                               "H " + At("main.cfg", 1) + "FIRST 1",
                               "H " + At("sub.cfg", 1) + "SUB 1",
                               "W " + At("main.cfg", 2) + "Unable to read file sub.cfg",
                               "H " + At("other.cfg", 1) + "OTHER 1",
                               "H " + At("main.cfg", 4) + "LAST 4",
                           }));
  EXPECT_EQ(reader.ErrorCount(), 1);
  EXPECT_EQ(reader.IncludeNames(),
            (std::vector<std::string>{Listed("main.cfg"), Listed("sub.cfg"), Listed("other.cfg")}));

  mem::Reset();
  mem::Put("main.cfg", Lines({"include sub.cfg"}));
  mem::Put("sub.cfg", Lines({"sub 1"}));
  mem::FailReadsFrom("sub.cfg", 0);
  RewordingReader rewording;
  EXPECT_EQ(rewording.Parse("main.cfg"), ParseOk);
  // Only the wording differs in this reader; the location in front stays. No line of sub.cfg
  // appears, as its first byte already fails.
  EXPECT_EQ(rewording.events, std::vector<std::string>{"W " + At("main.cfg", 1) + "read? sub.cfg"});
}

TEST_F(MemoryConfigTest, FileThatExistsButCannotBeOpened) {
  mem::Put("main.cfg", Lines({"include sub.cfg", "include sub.cfg", "after 3"}));
  mem::Put("sub.cfg", Lines({"sub 1"}));
  {
    mem::FailCall(Call::kOpen, 1, errors::kTooManyOpenFiles);
    RecordingReader reader;
    EXPECT_EQ(reader.Parse("main.cfg"), ParseCannotOpen);
    EXPECT_EQ(reader.LineNo(), -1);
    EXPECT_EQ(Str(reader.LocatedText("text")), "text");  // no location to show
    EXPECT_TRUE(IoOk());
    EXPECT_EQ(reader.IncludeNames(), std::vector<std::string>{Listed("main.cfg")});
  }
  // Nested, it is listed all the same, so that a second directive is refused unread.
  mem::FailCall(Call::kOpen, 2, errors::kAccessDenied);
  // The planned failure hits the second open: main.cfg is the first, sub.cfg the next.
  RecordingReader reader;
  EXPECT_EQ(reader.Parse("main.cfg"), ParseOk);
  EXPECT_EQ(reader.events, (std::vector<std::string>{
                               "W " + At("main.cfg", 1) + "Unable to open file sub.cfg",
                               "W " + At("main.cfg", 2) + "Cyclic/dupe include - sub.cfg",
                               "H " + At("main.cfg", 3) + "AFTER 3",
                           }));
  // Two warnings give a count of 3, so the count is not simply the number of "W" events.
  EXPECT_EQ(reader.ErrorCount(), 1 + 2);
  EXPECT_EQ(reader.IncludeNames(),
            (std::vector<std::string>{Listed("main.cfg"), Listed("sub.cfg")}));
}

// A reader that counts the open handles at each keyword and records its stop instead of ending.
class NestingReader : public RecordingReader {
 public:
  int most_open = 0;
  std::string stop;
  using ConfigReader::LimitIncludeLevels;

  bool HandleKeyword(const ShortStr& keyword, const ShortStr& value) override {
    if (mem::OpenHandles() > most_open) most_open = mem::OpenHandles();
    return RecordingReader::HandleKeyword(keyword, value);
  }
  void ReportFatal(const ShortStr& text) override {
    stop = Str(LocatedText(text));
    EndReading();
  }
};

// c0.cfg includes c1.cfg and so on, each with a keyword after its directive; the last has one.
void PutChain(int files) {
  for (int i = 0; i + 1 < files; ++i) {
    mem::Put("c" + std::to_string(i) + ".cfg",
             Lines({"include c" + std::to_string(i + 1) + ".cfg", "after " + std::to_string(i)}));
  }
  mem::Put("c" + std::to_string(files - 1) + ".cfg", Lines({"last 1"}));
}

TEST_F(MemoryConfigTest, IncludesAreRead64LevelsDeepHoldingOneHandle) {
  ASSERT_EQ(kMostIncludeLevels, 64);
  PutChain(kMostIncludeLevels + 1);
  NestingReader reader;
  EXPECT_EQ(reader.Parse("c0.cfg"), ParseOk);
  EXPECT_EQ(reader.stop, "");
  EXPECT_FALSE(reader.NestedTooDeep());
  ASSERT_EQ(reader.events.size(), static_cast<size_t>(kMostIncludeLevels + 1));
  EXPECT_EQ(reader.events.front(), "H " + At("c64.cfg", 1) + "LAST 1");
  EXPECT_EQ(reader.events.back(), "H " + At("c0.cfg", 2) + "AFTER 0");
  // Each including file is kept in memory while its include is read.
  EXPECT_EQ(reader.most_open, 1);
}

TEST_F(MemoryConfigTest, DirectiveAtTheDeepestLevelStopsEveryLevel) {
  PutChain(kMostIncludeLevels + 2);
  NestingReader reader;
  EXPECT_EQ(reader.Parse("c0.cfg"), ParseStopped);
  EXPECT_EQ(reader.stop, At("c64.cfg", 1) + "includes are nested too deeply");
  EXPECT_TRUE(reader.NestedTooDeep());
  EXPECT_EQ(reader.events, std::vector<std::string>{});  // nothing after the stop
  EXPECT_EQ(reader.IncludeNames().size(), static_cast<size_t>(kMostIncludeLevels + 1));

  // A reader limited to fewer levels stops at its own deepest one.
  mem::Reset();
  PutChain(4);
  NestingReader limited;
  limited.LimitIncludeLevels(2);
  EXPECT_EQ(limited.Parse("c0.cfg"), ParseStopped);
  EXPECT_EQ(limited.stop, At("c2.cfg", 1) + "includes are nested too deeply");
}

// The rest of an including file is read before its include, but a read of it that failed shows
// only where its bytes would have come: after the include's own lines and the lines before it.
TEST_F(MemoryConfigTest, ReadThatFailsPastAnIncludeShowsWhereItsBytesWouldHaveCome) {
  const std::string body = Lines({"include sub.cfg", "main 2", "main 3"});
  mem::Put("main.cfg", body);
  mem::Put("sub.cfg", Lines({"sub 1"}));
  mem::FailReadsFrom("main.cfg", static_cast<int64_t>(body.find("main 3")));
  RecordingReader reader;
  EXPECT_EQ(reader.Parse("main.cfg"), ParseCannotRead);
  EXPECT_EQ(reader.events, (std::vector<std::string>{"H " + At("sub.cfg", 1) + "SUB 1",
                                                     "H " + At("main.cfg", 2) + "MAIN 2"}));
  EXPECT_TRUE(IoOk());
}

}  // namespace
}  // namespace hatchlet
