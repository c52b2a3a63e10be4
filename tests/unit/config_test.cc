// The configuration line grammar, the include list and the reader over real files, in every
// build. Where the builds differ, by the line-end rule and the form of their paths, each keeps
// its own rows; what only the host has (FIFOs, devices, /proc) is in config_host_test.cc.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "config/config.h"
#include "config_reader_support.h"
#include "platform/platform.h"
#include "test_text.h"
#include "text/text.h"

namespace hatchlet {
namespace {

// --- Line grammar -----------------------------------------------------------------------------

struct SplitCase {
  std::string line;
  // False for blank and comment-only lines; the rows that expect false also expect an empty
  // keyword and value.
  bool non_empty;
  std::string keyword;
  std::string value;
};

// Shared by the grammar tests: each row is split and compared in all three results. The trace
// prints the line through PrintToString, so that tabs and control bytes in a failing row show up
// escaped instead of as raw output.
void ExpectSplits(const std::vector<SplitCase>& cases) {
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.line));
    ConfigLine split = SplitConfigLine(Short(c.line));
    EXPECT_EQ(split.non_empty, c.non_empty);
    EXPECT_EQ(Str(split.keyword), c.keyword);
    EXPECT_EQ(Str(split.value), c.value);
  }
}

// A blank before the comment mark must not turn into a keyword: after leading blanks are skipped
// and the comment is cut, nothing may be left over.
TEST(SplitConfigLineTest, EmptyBlankAndCommentOnlyLinesYieldNothing) {
  ExpectSplits({
      {"", false, "", ""},
      {"; any comment text", false, "", ""},
      {"// any comment text", false, "", ""},
      {" \t ; indented comment", false, "", ""},
      {"\t//", false, "", ""},
      {"   \t  ", false, "", ""},
  });
}

// The keyword ends at the first blank after it. The value loses the blanks at both its ends but
// keeps the inner ones, as "a  b" with two spaces shows. Quotes are not interpreted here: the
// doubled quotes of the description row come through as written.
TEST(SplitConfigLineTest, KeywordAndValue) {
  ExpectSplits({
      {"  fileecho   NEWFILES   // comment", true, "FILEECHO", "NEWFILES"},
      {"FileName\tC:\\FILES\\NEW.TXT", true, "FILENAME", "C:\\FILES\\NEW.TXT"},
      {"description \"List of \"\"new\"\" files\"", true, "DESCRIPTION",
       "\"List of \"\"new\"\" files\""},
      {"runstring post.cmd a  b", true, "RUNSTRING", "post.cmd a  b"},
      {"include common.cfg", true, "INCLUDE", "common.cfg"},
      {"when", true, "WHEN", ""},
      {"when \t ", true, "WHEN", ""},
      // No separator but a blank: the equals sign is part of the keyword.
      {"fileecho=NEWFILES", true, "FILEECHO=NEWFILES", ""},
      {"fileecho = NEWFILES", true, "FILEECHO", "= NEWFILES"},
      {"\tkey\t \tvalue\t", true, "KEY", "value"},
      {"key \t inner\ttab  and  spaces \t", true, "KEY", "inner\ttab  and  spaces"},
      {"MiXeD VaLuE", true, "MIXED", "VaLuE"},
      // Only TAB and SPACE are blanks: LF and other control bytes belong to the word.
      {"a\nb c\n", true, "A\nB", "c\n"},
      {"key\x0Bvalue", true, "KEY\x0BVALUE", ""},
  });
}

// The cut ignores quoting, so "a;b" in quotes leaves a value with an opening quote and no closing
// one, and a URL ends right after "http:". The two slashes must be adjacent: in "a/;/b" it is the
// semicolon that starts the comment, and the slash before it stays in the value.
TEST(SplitConfigLineTest, CommentsStartAnywhereEvenInsideQuotes) {
  ExpectSplits({
      {"description \"a;b\"", true, "DESCRIPTION", "\"a"},
      {"description \"a//b\"", true, "DESCRIPTION", "\"a"},
      {"runstring http://host/path", true, "RUNSTRING", "http:"},
      {"key value // c ; d", true, "KEY", "value"},
      {"key a;b//c", true, "KEY", "a"},
      {"key a/;/b", true, "KEY", "a/"},
      {"key;comment", true, "KEY", ""},
      {"key//comment", true, "KEY", ""},
      {"key a/b", true, "KEY", "a/b"},
  });
}

// The comment that cuts the value is the first one, whichever of ";" and "//" it is: only where
// it stands tells whether it more likely cut the value short.
TEST(SplitConfigLineTest, FirstCommentDecidesWhetherItCutsTheValue) {
  // In the first row the first mark is the "//" glued to "http:", so the answer is true, although
  // the later ";" stands between blanks. The fifth row is the reverse: its first mark is a ";" set
  // off by blanks, so the answer is false, although "//" is glued to text after it.
  const struct {
    const char* line;
    bool cuts;
  } cases[] = {
      {"runstring post http://host/in ; upload", true},
      {"runstring post \"a ;b\" // note", true},
      {"runstring post a;b // note", true},
      {"runstring post // note;x", false},
      {"runstring post ; note//x", false},
      {"runstring post", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitConfigLine(Short(c.line)).comment_cuts_value, c.cuts);
  }
}

// The lower-case letters lie in two ranges with different distances to their capitals: A0 to AF go
// down by 20 hex (AF to 8F), E0 to EF by 50 hex (E5 to 95), and F1 becomes F0. A single offset, or
// an upper-casing of ASCII letters alone, would fail these rows.
TEST(SplitConfigLineTest, KeywordIsUpperCasedInCodePage866ValueKeepsCase) {
  ExpectSplits({
      // Cyrillic a, p, r, ya, yo become A, P, R, YA, YO; the value stays as written.
      {"\xA0\xAF\xE0\xEF\xF1 \xA0\xE0\xF1", true, "\x80\x8F\x90\x9F\xF0", "\xA0\xE0\xF1"},
      // Capitals and the box-drawing and other non-letter bytes are left alone.
      {"\x80\x9F\xB0\xDF\xF2", true, "\x80\x9F\xB0\xDF\xF2", ""},
      {"abc\xE5z", true, "ABC\x95Z", ""},
  });
}

// Each line is exactly 255 bytes, the most a ShortStr holds: 4 + 251, 4 + 248 + 3 blanks, 1 + 253
// + 1 for the semicolon, and 255 keyword bytes with no separator. Scanning for a blank or a
// comment mark must stop at the last byte.
TEST(SplitConfigLineTest, FullLengthLine) {
  ExpectSplits({
      {"key " + std::string(251, 'v'), true, "KEY", std::string(251, 'v')},
      {"key " + std::string(248, 'v') + "   ", true, "KEY", std::string(248, 'v')},
      {"k" + std::string(253, 'x') + ";", true, "K" + std::string(253, 'X'), ""},
      {std::string(255, 'k'), true, std::string(255, 'K'), ""},
  });
}

// --- Include list -----------------------------------------------------------------------------

TEST(IncludeListTest, KeepsOrderAndMatchesWholeNamesExactly) {
  IncludeList list;
  EXPECT_EQ(list.Count(), 0);
  // An empty list must not claim to hold the empty name, even though At answers "" for an index
  // out of range.
  EXPECT_FALSE(list.Contains(""));
  const char* const kNames[] = {"/A/MAIN.CFG", "/A/SUB.CFG", "/B/MAIN.CFG", "/A/X"};
  for (const char* name : kNames) list.Append(name);

  ASSERT_EQ(list.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Str(list.At(i)), kNames[i]);
  // An index one past the end or below zero gives an empty string instead of a failure. An empty
  // answer therefore doesn't prove that an entry exists; Count has to be consulted for that.
  EXPECT_EQ(Str(list.At(4)), "");
  EXPECT_EQ(Str(list.At(-1)), "");

  EXPECT_TRUE(list.Contains("/A/SUB.CFG"));
  EXPECT_TRUE(list.Contains("/A/X"));
  EXPECT_FALSE(list.Contains("/a/sub.cfg"));   // callers upper-case; the list compares bytes
  EXPECT_FALSE(list.Contains("/A/SUB.CF"));    // a prefix is another name
  EXPECT_FALSE(list.Contains("/A/SUB.CFGX"));  // and so is a longer one
  EXPECT_FALSE(list.Contains("/A/X/"));
  EXPECT_FALSE(list.Contains(""));
}

TEST(IncludeListTest, FullLengthAndEmptyNames) {
  IncludeList list;
  std::string full(255, 'N');
  list.Append(Short(full));
  // The empty name is an entry like any other: it is counted, and Contains finds it once it has
  // been appended. An include without an operand isn't stored this way, since it is listed by its
  // full path.
  list.Append("");
  EXPECT_EQ(Str(list.At(0)), full);
  EXPECT_TRUE(list.Contains(Short(full)));
  // The name asked for agrees with the stored one in all of its 254 bytes, so just the length
  // tells them apart.
  EXPECT_FALSE(list.Contains(Short(full.substr(0, 254))));
  EXPECT_TRUE(list.Contains(""));
  EXPECT_EQ(list.Count(), 2);
}

// A name for each number, all sharing the long common head that real full paths have.
std::string ListedName(int n) {
  // 12345 gives a name ending in "/D12/I12345.CFG". The whole number is in the last part, so
  // different numbers give different names, and the letters are upper case as the list expects
  // from its callers.
  return "/HOME/FIDO/FILEAREA/CONFIGS/INCLUDED/D" + std::to_string(n / 1000) + "/I" +
         std::to_string(n) + ".CFG";
}

TEST(IncludeListTest, ManyEntriesKeepTheirOrderAndAreAllFound) {
  constexpr int kMany = 50000;  // well past every regrowth of the storage and the index
  IncludeList list;
  for (int i = 0; i < kMany; ++i) {
    // Asked before each append, so that a false match is caught at whatever size the index has at
    // that moment, not just at the final one.
    ASSERT_FALSE(list.Contains(Short(ListedName(i)))) << i;
    list.Append(Short(ListedName(i)));
  }
  ASSERT_EQ(list.Count(), kMany);
  for (int i = 0; i < kMany; ++i) {
    ASSERT_EQ(Str(list.At(i)), ListedName(i)) << i;
    ASSERT_TRUE(list.Contains(Short(ListedName(i)))) << i;
  }
  // The absent names are near misses of stored ones: the next number, one byte more, one byte
  // less, and the same name with a lower-case extension.
  for (const std::string& absent :
       {ListedName(kMany), ListedName(0) + "X", ListedName(17).substr(0, ListedName(17).size() - 1),
        std::string("/HOME/FIDO/FILEAREA/CONFIGS/INCLUDED/D0/I0.cfg")}) {
    EXPECT_FALSE(list.Contains(Short(absent))) << absent;
  }
}

TEST(IncludeListTest, NamesThatCollideInTheIndexStayApart) {
  // Two different names with one hash: found by the birthday bound well within 400,000 names.
  std::unordered_map<uint32_t, int> seen;
  // -1 means that no pair has been found yet; it also serves as the loop's stop condition.
  int first = -1, second = -1;
  // With an evenly spread 32-bit hash, 400,000 names make about 80 billion pairs, and one pair in
  // about 4.3 billion collides, so some 18 collisions are expected before the loop gives up.
  for (int i = 0; i < 400000 && first < 0; ++i) {
    // emplace leaves an existing entry alone and returns it, so on a repeated hash it->second is
    // still the earlier number and i the later one.
    auto [it, fresh] = seen.emplace(IncludeList::NameHash(Short(ListedName(i))), i);
    if (!fresh) {
      first = it->second;
      second = i;
    }
  }
  // Must stop the test here: with first and second still at -1 the checks below would compare a
  // name with itself.
  ASSERT_GE(first, 0) << "no two names share a hash";
  {
    IncludeList list;
    list.Append(Short(ListedName(first)));
    // Asked while just the first of the pair is stored. The lookup reaches an entry with the right
    // hash and has to compare the names themselves to say no.
    EXPECT_FALSE(list.Contains(Short(ListedName(second))));  // an equal hash is not an equal name
    list.Append(Short(ListedName(second)));
    EXPECT_TRUE(list.Contains(Short(ListedName(first))));
    EXPECT_TRUE(list.Contains(Short(ListedName(second))));
    EXPECT_EQ(Str(list.At(1)), ListedName(second));
  }

  // Names whose hashes share their low 16 bits, all ones: they meet in the last slot of every
  // index up to 65,536 slots and run on past its end.
  std::vector<std::string> crowd;
  // The loop has no upper bound on i. About one name in 65,536 qualifies if the hash spreads
  // evenly, so collecting 24 takes roughly 1.6 million hashes.
  for (int i = 0; crowd.size() < 24; ++i) {
    if ((IncludeList::NameHash(Short(ListedName(i))) & 0xFFFF) == 0xFFFF) {
      crowd.push_back(ListedName(i));
    }
  }
  IncludeList list;
  for (size_t i = 0; i < crowd.size(); ++i) {
    EXPECT_FALSE(list.Contains(Short(crowd[i]))) << i;
    list.Append(Short(crowd[i]));
    // Looks up all earlier names again after each append, 300 lookups in total, because adding a
    // name or regrowing the index could break the path to one stored before it.
    for (size_t j = 0; j <= i; ++j) EXPECT_TRUE(list.Contains(Short(crowd[j]))) << i << " " << j;
  }
  for (size_t i = 0; i < crowd.size(); ++i) EXPECT_EQ(Str(list.At(static_cast<int>(i))), crowd[i]);
  EXPECT_FALSE(list.Contains(Short(ListedName(1))));
}

TEST(IncludeListTest, GivesBackAllItsMemory) {
  // Taken before the list exists; the inner block then ends the list's life, so that its
  // destructor has run when the heap is measured again.
  int32_t before = HeapInUse();
  {
    IncludeList list;
    for (int i = 0; i < 5000; ++i) list.Append(Short(ListedName(i)));
    // Shows that the list's storage is seen by HeapInUse at all. Without this, the equality after
    // the block could hold for a counter that never moves.
    EXPECT_GT(HeapInUse(), before);
  }
  EXPECT_EQ(HeapInUse(), before);
}

// Whether a long line held more of its text than the 255 bytes read.
TEST(LineRestScanTest, OnlyTextBeforeACommentCounts) {
  // The two heads differ in their room: x255 fills the limit with text, while x254 leaves the last
  // byte free for a slash, which may turn out to be the first half of a "//".
  const std::string x255(255, 'x');
  const std::string x254(254, 'x');
  struct Case {
    const char* name;
    std::string head;  // the 255 bytes read
    // What follows the head on the same line, in the pieces in which it is fed. Where the pieces
    // are divided must not change the answer.
    std::vector<std::string> rest;
    bool cut;
  };
  // A slash can't be judged until the next byte is known, even across pieces. After a head ending
  // in "/", a rest of "/ zzz" completes a comment and nothing is lost, "x" is lost text, and
  // blanks lose nothing because the slash itself was within the 255 bytes. A slash that ends the
  // rest, however, is text beyond the limit and counts as cut.
  const Case kCases[] = {
      {"text past the limit", x255, {"y"}, true},
      {"blanks, then text", x255, {" \t ", "  y"}, true},
      {"blanks only", x255, {std::string(300, ' '), "\t\t"}, false},
      {"blanks, then a comment", x255, {"   ; note"}, false},
      {"blanks, then //", x255, {"  //", " note"}, false},
      {"a comment split across parts", x255, {"  /", "/ note"}, false},
      {"a lone slash is text", x255, {" /x"}, true},
      {"a slash at the very end is text", x255, {"  /"}, true},
      {"comment within the head", x254.substr(0, 200) + ";" + std::string(54, 'c'), {"zzz"}, false},
      {"// within the head", "//" + std::string(253, 'c'), {"zzz"}, false},
      {"// across the limit", x254 + "/", {"/ zzz"}, false},
      {"a slash at byte 255 and text", x254 + "/", {"x"}, true},
      {"a slash at byte 255 and blanks", x254 + "/", {"  "}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The head is given to the constructor because a comment that starts in it makes the whole
    // rest irrelevant, whatever is fed afterwards.
    LineRestScan scan(Short(c.head));
    for (const std::string& part : c.rest) scan.Feed(Short(part));
    // Asked after the last piece: a slash still waiting for its partner is settled as text only
    // when nothing more comes.
    EXPECT_EQ(scan.TextCut(), c.cut);
  }
}

// --- Reader -----------------------------------------------------------------------------------

using ConfigReaderTest = ConfigFilesTest;

// The separator of the build's full paths, read off one of them.
std::string Separator() {
  // The full path of "x" ends in the separator and that one letter, so the byte before the last is
  // the separator.
  std::string full = Str(FullPath("x"));
  return full.substr(full.size() - 2, 1);
}

// Replaces each "{S}" by the build's separator and each "$" by the current directory.
std::string InThisBuild(const std::string& pattern) {
  // "${S}sub.cfg" becomes the current directory, the separator and "sub.cfg". Anything else is
  // copied byte by byte, including a "{" that doesn't begin the whole mark.
  std::string text;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 3, "{S}") == 0) {
      text += Separator();
      // Skips two of the three bytes of the mark; the loop's own increment skips the third.
      i += 2;
    } else if (pattern[i] == '$') {
      text += Str(FullPath(""));
    } else {
      text += pattern[i];
    }
  }
  return text;
}

struct LineFormatCase {
  const char* name;
  std::string body;
  // line number, "KEYWORD value", and " [cut]" when the hook was told the line was cut
  std::vector<std::pair<int, std::string>> handled;
  // What LineNo gives after the parse. It counts the lines read, blank and comment lines included,
  // and stays 0 for a file that opens but holds no line.
  int32_t line_no_after;
};

TEST_F(ConfigReaderTest, LineFormat) {
  // "k " and 253 letters fill a line's 255 bytes exactly. With 260 letters the hook still gets 253
  // and is told of the cut. When the 256th byte is a semicolon, the value is complete, and the
  // long comment behind it must not be reported as a cut.
  const std::string v253(253, 'v');
  // 1,000 bytes without a single CR. If LF did not end a line, this would read as one overlong
  // line instead of 100 short ones.
  const std::string lf_text = [] {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "key value\n";
    return text;
  }();
  std::vector<LineFormatCase> cases = {
      {"empty file", "", {}, 0},
      {"only an end-of-file byte", "\x1A", {}, 0},
      {"last line without line end", "a 1\r\nb 2", {{1, "A 1"}, {2, "B 2"}}, 2},
      {"CR LF", "a 1\r\nb 2\r\n", {{1, "A 1"}, {2, "B 2"}}, 2},
      {"lone CR", "a 1\rb 2\r", {{1, "A 1"}, {2, "B 2"}}, 2},
      {"blank and comment lines are counted",
       "a 1\r\n\r\n; comment\r\n// comment\r\n  \t \r\nb 2\r\r\nc 3",
       {{1, "A 1"}, {6, "B 2"}, {8, "C 3"}},
       8},
      {"end-of-file byte mid-line",
       "a 1\r\nb 2\x1A"
       "c 3\r\nd 4\r\n",
       {{1, "A 1"}, {2, "B 2"}},
       2},
      {"end-of-file byte at a line start",
       "a 1\r\n\x1A"
       "b 2\r\n",
       {{1, "A 1"}},
       1},
      {"300-byte line cut, the hook told so",
       "k " + std::string(260, 'v') + " ;c\r\nnext 1\r\n",
       {{1, "K " + v253 + " [cut]"}, {2, "NEXT 1"}},
       2},
      {"300-byte line whose rest is a comment",
       "k " + v253 + ";" + std::string(60, 'c') + "\r\nnext 1\r\n",
       {{1, "K " + v253}, {2, "NEXT 1"}},
       2},
      {"255-byte line", "k " + v253 + "\r\nnext 1", {{1, "K " + v253}, {2, "NEXT 1"}}, 2},
  };
  // A file reads as it was written on any system: a lone LF ends a line too.
  std::vector<std::pair<int, std::string>> lf_lines;
  for (int i = 1; i <= 100; ++i) lf_lines.push_back({i, "KEY value"});
  cases.insert(cases.end(),
               {
                   {"LF only", "a 1\nb 2\nc 3\n", {{1, "A 1"}, {2, "B 2"}, {3, "C 3"}}, 3},
                   {"100 LF lines", lf_text, lf_lines, 100},
                   {"CR LF counts once, an LF after it is a line of its own",
                    "a 1\r\n\nb 2",
                    {{1, "A 1"}, {3, "B 2"}},
                    3},
                   {"LF CR is two line ends", "a 1\n\rb 2", {{1, "A 1"}, {3, "B 2"}}, 3},
                   {"mixed line ends",
                    "a 1\nb 2\rc 3\r\nd 4",
                    {{1, "A 1"}, {2, "B 2"}, {3, "C 3"}, {4, "D 4"}},
                    4},
               });
  for (const LineFormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    Put("main.cfg", c.body);
    // A new reader for each row: the file name is the same throughout, and a reader that has it in
    // its include list would refuse to read it again.
    RecordingReader reader;
    EXPECT_EQ(reader.Parse("main.cfg"), ParseOk);
    std::vector<std::string> expected;
    for (const auto& [line, pair] : c.handled) expected.push_back(Handled("main.cfg", line, pair));
    EXPECT_EQ(reader.events, expected);
    EXPECT_EQ(reader.LineNo(), c.line_no_after);
    EXPECT_EQ(reader.ErrorCount(), 0);
    EXPECT_EQ(Str(reader.FileName()), Listed("main.cfg"));
    // The file given to Parse is the first entry of the list, which is how a file that includes
    // itself is caught.
    EXPECT_EQ(reader.IncludeNames(), std::vector<std::string>{Listed("main.cfg")});
  }
}

TEST_F(ConfigReaderTest, IncludeIsADirectiveInAnyLetterCase) {
  // e.cfg exists although no valid directive names it. If "include=e.cfg" or "includes e.cfg" were
  // taken for the directive, its line would appear among the events and its name in the list.
  Put("main.cfg", Lines({"first 1", "include a.cfg", "Include b.cfg", "INCLUDE\tc.cfg",
                         "iNcLuDe   d.cfg   ; why", "include=e.cfg", "includes e.cfg", "last 9"}));
  for (const char* name : {"a.cfg", "b.cfg", "c.cfg", "d.cfg", "e.cfg"}) {
    Put(name, Lines({"", std::string("from ") + name}));
  }
  RecordingReader reader;
  EXPECT_EQ(reader.Parse("main.cfg"), ParseOk);
  EXPECT_EQ(reader.events, (std::vector<std::string>{
                               Handled("main.cfg", 1, "FIRST 1"),
                               Handled("a.cfg", 2, "FROM a.cfg"),
                               Handled("b.cfg", 2, "FROM b.cfg"),
                               Handled("c.cfg", 2, "FROM c.cfg"),
                               Handled("d.cfg", 2, "FROM d.cfg"),
                               // Not the directive word: these reach the hook.
                               Handled("main.cfg", 6, "INCLUDE=E.CFG "),
                               Handled("main.cfg", 7, "INCLUDES e.cfg"),
                               // Located in the including file, at its own line number.
                               Handled("main.cfg", 8, "LAST 9"),
                           }));
  EXPECT_EQ(reader.ErrorCount(), 0);
  EXPECT_EQ(reader.IncludeNames(),
            (std::vector<std::string>{Listed("main.cfg"), Listed("a.cfg"), Listed("b.cfg"),
                                      Listed("c.cfg"), Listed("d.cfg")}));
}

// Some Windows editors start a file with a UTF-8 byte order mark; it is no part of the first
// keyword there, and text like any other anywhere else.
TEST_F(ConfigReaderTest, ByteOrderMarkAtTheStartOfAFileIsSkipped) {
  const std::string mark = "\xEF\xBB\xBF";
  Put("main.cfg", mark + Lines({"include a.cfg", mark + "second 2"}));
  Put("a.cfg", mark + Lines({"from a.cfg"}));
  Put("short.cfg", "\xEF\xBB");
  RecordingReader reader;
  EXPECT_EQ(reader.Parse("main.cfg"), ParseOk);
  EXPECT_EQ(reader.Parse("short.cfg"), ParseOk);
  // The expected keywords go through UpperText because the mark's bytes are upper-cased like other
  // keyword text: EF is a lower-case letter in code page 866 and becomes 9F.
  EXPECT_EQ(reader.events,
            (std::vector<std::string>{
                Handled("a.cfg", 1, "FROM a.cfg"),
                Handled("main.cfg", 2, Str(UpperText(Short(mark + "second"))) + " 2"),
                Handled("short.cfg", 1, Str(UpperText("\xEF\xBB")) + " "),
            }));
}

TEST_F(ConfigReaderTest, SecondSpellingOfAStartedFileIsRefused) {
  // No operand can hold "//": it starts a comment.
  const char* const kOperands[] = {
      "sub.cfg",
      "SUB.CFG",
      "Sub.Cfg",
      ".{S}sub.cfg",
      "x{S}..{S}sub.cfg",
      "${S}sub.cfg",
      "${S}.{S}x{S}..{S}sub.cfg",
      "main.cfg",  // the including file itself
  };
  Put("sub.cfg", Lines({"sub 1"}));
  for (const char* raw : kOperands) {
    std::string operand = InThisBuild(raw);
    SCOPED_TRACE(operand);
    // The first directive starts sub.cfg and the second names a started file again in another
    // spelling. The directory x is never created, so the ".." after it has to be resolved in the
    // text of the path, not on disk.
    Put("main.cfg", Lines({"include sub.cfg", "include " + operand, "after 3"}));
    RecordingReader reader;
    EXPECT_EQ(reader.Parse("main.cfg"), ParseOk);
    EXPECT_EQ(reader.events, (std::vector<std::string>{
                                 Handled("sub.cfg", 1, "SUB 1"),
                                 Warned("main.cfg", 2, "Cyclic/dupe include - " + operand),
                                 Handled("main.cfg", 3, "AFTER 3"),
                             }));
    // A refused include counts twice: once in the nested Parse, which finds the name already
    // listed, and once for the directive's warning. An include that can't be opened counts once.
    EXPECT_EQ(reader.ErrorCount(), 2);
    EXPECT_EQ(reader.IncludeNames(),
              (std::vector<std::string>{Listed("main.cfg"), Listed("sub.cfg")}));
  }
}

TEST_F(ConfigReaderTest, FileIncludedByTwoFilesIsReadOnce) {
  Put("main.cfg", Lines({"include a.cfg", "include b.cfg", "main 3"}));
  Put("a.cfg", Lines({"include common.cfg", "a 2"}));
  Put("b.cfg", Lines({"b 1", "include common.cfg", "b 3"}));
  Put("common.cfg", Lines({"common 1"}));
  RecordingReader reader;
  EXPECT_EQ(reader.Parse("main.cfg"), ParseOk);
  EXPECT_EQ(reader.events, (std::vector<std::string>{
                               Handled("common.cfg", 1, "COMMON 1"),
                               Handled("a.cfg", 2, "A 2"),
                               Handled("b.cfg", 1, "B 1"),
                               Warned("b.cfg", 2, "Cyclic/dupe include - common.cfg"),
                               Handled("b.cfg", 3, "B 3"),
                               Handled("main.cfg", 3, "MAIN 3"),
                           }));
  EXPECT_EQ(reader.ErrorCount(), 2);
  // The order is that in which the files were started, so common.cfg stands between a.cfg, which
  // included it first, and b.cfg.
  EXPECT_EQ(reader.IncludeNames(),
            (std::vector<std::string>{Listed("main.cfg"), Listed("a.cfg"), Listed("common.cfg"),
                                      Listed("b.cfg")}));
}

TEST_F(ConfigReaderTest, MissingIncludeIsListedSoItsSecondDirectiveIsRefused) {
  Put("main.cfg", Lines({"include missing.cfg", "include missing.cfg", "after 3"}));
  RecordingReader reader;
  EXPECT_EQ(reader.Parse("main.cfg"), ParseOk);
  EXPECT_EQ(reader.events, (std::vector<std::string>{
                               Warned("main.cfg", 1, "Unable to open file missing.cfg"),
                               Warned("main.cfg", 2, "Cyclic/dupe include - missing.cfg"),
                               Handled("main.cfg", 3, "AFTER 3"),
                           }));
  // One for the failed open, two for the refused repeat.
  EXPECT_EQ(reader.ErrorCount(), 1 + 2);
  EXPECT_EQ(reader.IncludeNames(),
            (std::vector<std::string>{Listed("main.cfg"), Listed("missing.cfg")}));
}

TEST_F(ConfigReaderTest, IncludeWithoutOperandNamesTheCurrentDirectory) {
  // The empty operand resolves to the current directory, which can't be opened as a file. It is
  // listed all the same, so the second directive is a duplicate.
  Put("main.cfg", Lines({"include", "include   ; no operand either", "after 3"}));
  RecordingReader reader;
  EXPECT_EQ(reader.Parse("main.cfg"), ParseOk);
  EXPECT_EQ(reader.events, (std::vector<std::string>{
                               Warned("main.cfg", 1, "Unable to open file "),
                               Warned("main.cfg", 2, "Cyclic/dupe include - "),
                               Handled("main.cfg", 3, "AFTER 3"),
                           }));
  EXPECT_EQ(reader.ErrorCount(), 3);
  EXPECT_EQ(reader.IncludeNames(), (std::vector<std::string>{Listed("main.cfg"), Listed("")}));
}

TEST_F(ConfigReaderTest, QuotedOperandIsTakenLiterally) {
  // The unquoted file is there on purpose: if the quotes were stripped, its line would be read and
  // show up in the events.
  Put("sub.cfg", Lines({"plain 1"}));
  Put("main.cfg", Lines({"include \"sub.cfg\""}));
  RecordingReader reader;
  EXPECT_EQ(reader.Parse("main.cfg"), ParseOk);
  // Not the file without the quotes (the host may have one with them: config_host_test.cc).
  EXPECT_EQ(reader.events, (std::vector<std::string>{
                               Warned("main.cfg", 1, "Unable to open file \"sub.cfg\""),
                           }));
  // The nested Parse goes through the dispatch table with the operand as written.
  EXPECT_EQ(reader.parsed_names, (std::vector<std::string>{"main.cfg", "\"sub.cfg\""}));
  EXPECT_EQ(reader.IncludeNames(),
            (std::vector<std::string>{Listed("main.cfg"), Listed("\"sub.cfg\"")}));
}

TEST_F(ConfigReaderTest, NameWhoseFullPathDoesNotFitIsNeverOpened) {
  // A current directory of 240 bytes leaves room for names of 14 bytes.
  std::string here = Str(FullPath(""));
  // Goes down through new directories until the path has exactly 240 bytes; each step adds a
  // separator and a name. From 100 bytes the sizes are 141, 182, 223 and 240, the last step with a
  // name of 16.
  while (here.size() < 240) {
    // The length the next name may have, with one byte taken off for the separator.
    size_t left = 240 - here.size() - 1;
    std::string part(left > 50 ? 40 : left, 'd');  // never a step to 239
    MakeDir(part);
    std::error_code error;
    std::filesystem::current_path(part, error);
    ASSERT_FALSE(error) << here;
    here = Str(FullPath(""));
  }
  ASSERT_EQ(here.size(), 240u);
  // 240 bytes, a separator and these 14 letters make 255. The included name has 20 bytes, 261 in
  // all, and cutting its path at 255 would lead to exactly this file.
  Put("abcdefghijklmn", Lines({"wrong 1"}));  // what the name would be cut to
  Put("main.cfg",
      Lines({"include abcdefghijklmnop.cfg", "include abcdefghijklmnop.cfg", "after 3"}));
  RecordingReader reader;
  EXPECT_EQ(reader.Parse("main.cfg"), ParseOk);
  // A located text is cut at 255 bytes like any other.
  auto cut = [](const std::string& event) { return event.substr(0, 2 + 255); };
  // The path of main.cfg takes 249 bytes and "(1): " five more, so a single letter of each warning
  // fits. The last event is not cut because the recorder joins its keyword and value to the
  // location in a std::string.
  EXPECT_EQ(reader.events,
            (std::vector<std::string>{
                cut(Warned("main.cfg", 1, "Unable to open file abcdefghijklmnop.cfg")),
                // Never listed, so never a duplicate either.
                cut(Warned("main.cfg", 2, "Unable to open file abcdefghijklmnop.cfg")),
                Handled("main.cfg", 3, "AFTER 3"),
            }));
  EXPECT_EQ(reader.IncludeNames(), std::vector<std::string>{Listed("main.cfg")});
  RecordingReader direct;
  EXPECT_EQ(direct.Parse("abcdefghijklmnop.cfg"), ParseCannotOpen);
  // Unlike a name that fits but can't be opened, one whose full path is too long leaves no entry.
  EXPECT_TRUE(direct.Includes().Count() == 0);
}

TEST_F(ConfigReaderTest, RelativeOperandInNestedFileIsTakenAgainstCurrentDirectory) {
  const std::string inner = InThisBuild("d{S}inner.cfg");
  MakeDir("d");
  // Two files are called leaf.cfg, one beside inner.cfg and one in the current directory. Their
  // different keywords tell which one was opened.
  Put(inner, Lines({"include leaf.cfg", "inner 2"}));
  Put(InThisBuild("d{S}leaf.cfg"), Lines({"beside_inner 1"}));
  Put("leaf.cfg", Lines({"in_cwd 1"}));
  Put("main.cfg", Lines({"include " + inner}));
  RecordingReader reader;
  EXPECT_EQ(reader.Parse("main.cfg"), ParseOk);
  EXPECT_EQ(reader.events, (std::vector<std::string>{
                               Handled("leaf.cfg", 1, "IN_CWD 1"),
                               Handled(inner, 2, "INNER 2"),
                           }));
  EXPECT_EQ(reader.IncludeNames(),
            (std::vector<std::string>{Listed("main.cfg"), Listed(inner), Listed("leaf.cfg")}));
}

TEST_F(ConfigReaderTest, FileThatCannotBeOpened) {
  MakeDir("sub");
  Put("main.cfg", Lines({"include sub", "after 2"}));
  // A missing name, a directory and the current directory itself must all end in the same way, as
  // a failed open.
  for (const char* name : {"missing.cfg", "sub", "."}) {
    SCOPED_TRACE(name);
    RecordingReader reader;
    EXPECT_EQ(reader.Parse(name), ParseCannotOpen);
    EXPECT_TRUE(IoOk());
    // -1 says that there is no line to point to, and LocatedText then returns the bare text. An
    // empty file that did open gives 0 instead.
    EXPECT_EQ(reader.LineNo(), -1);
    EXPECT_EQ(Str(reader.LocatedText("text")), "text");  // no location to show
    // A failed open is reported through the result alone; it is the include directive that raises
    // the count for it.
    EXPECT_EQ(reader.ErrorCount(), 0);
    // The name is listed even though the open failed, which makes a later directive for it a
    // duplicate.
    EXPECT_EQ(reader.Includes().Count(), 1);
  }
  RecordingReader reader;
  EXPECT_EQ(reader.Parse("main.cfg"), ParseOk);
  EXPECT_EQ(reader.events, (std::vector<std::string>{
                               Warned("main.cfg", 1, "Unable to open file sub"),
                               Handled("main.cfg", 2, "AFTER 2"),
                           }));
}

TEST_F(ConfigReaderTest, ErrorCountRules) {
  Put("main.cfg", Lines({"bogus_one x", "known 1", "bogus_two", "include missing.cfg",
                         "include main.cfg", "bogus_three y z"}));
  RecordingReader reader;
  // Problems inside lines never change the result.
  EXPECT_EQ(reader.Parse("main.cfg"), ParseOk);
  // HandleKeyword sees each keyword first, and UnknownKeyword follows for those it turns down.
  // Included directives reach neither hook.
  EXPECT_EQ(reader.events, (std::vector<std::string>{
                               Handled("main.cfg", 1, "BOGUS_ONE x"),
                               Unknown("main.cfg", 1, "BOGUS_ONE x"),
                               Handled("main.cfg", 2, "KNOWN 1"),
                               Handled("main.cfg", 3, "BOGUS_TWO "),
                               Unknown("main.cfg", 3, "BOGUS_TWO "),
                               Warned("main.cfg", 4, "Unable to open file missing.cfg"),
                               Warned("main.cfg", 5, "Cyclic/dupe include - main.cfg"),
                               Handled("main.cfg", 6, "BOGUS_THREE y z"),
                               Unknown("main.cfg", 6, "BOGUS_THREE y z"),
                           }));
  // The count is raised before UnknownKeyword runs.
  EXPECT_EQ(reader.errors_at_unknown, (std::vector<int32_t>{1, 2, 6}));
  // Traced by line: the first two bogus keywords make 2, the missing include 3, the file including
  // itself 5, and the last bogus keyword 6.
  EXPECT_EQ(reader.ErrorCount(), 6);
}

TEST_F(ConfigReaderTest, ResetClearsOnlyTheCountAndTheListCarriesOver) {
  Put("main.cfg", Lines({"bogus 1", "include sub.cfg", "last 3"}));
  Put("sub.cfg", Lines({"sub 1"}));
  Put("other.cfg", Lines({"include sub.cfg", "other 2"}));
  RecordingReader reader;
  EXPECT_EQ(reader.Parse("main.cfg"), ParseOk);
  EXPECT_EQ(reader.ErrorCount(), 1);

  // Reset has no effect on the include list, so a reader that is to read the same files again has
  // to be a new one.
  reader.Reset();
  EXPECT_EQ(reader.ErrorCount(), 0);
  EXPECT_EQ(Str(reader.FileName()), Listed("main.cfg"));
  EXPECT_EQ(reader.LineNo(), 3);
  EXPECT_EQ(reader.Includes().Count(), 2);

  reader.events.clear();
  // Upper case is just another spelling of the listed name. Called directly, Parse reports the
  // refusal by its result and one error, without a warning; the warning belongs to the include
  // directive.
  EXPECT_EQ(reader.Parse("MAIN.CFG"), ParseAlreadyRead);
  EXPECT_EQ(reader.ErrorCount(), 1);
  EXPECT_TRUE(reader.events.empty());

  EXPECT_EQ(reader.Parse("other.cfg"), ParseOk);
  EXPECT_EQ(reader.events, (std::vector<std::string>{
                               Warned("other.cfg", 1, "Cyclic/dupe include - sub.cfg"),
                               Handled("other.cfg", 2, "OTHER 2"),
                           }));
  // One for the refused Parse of MAIN.CFG after the reset, two for the include of sub.cfg, which
  // was read before it.
  EXPECT_EQ(reader.ErrorCount(), 1 + 2);
  EXPECT_EQ(reader.IncludeNames(),
            (std::vector<std::string>{Listed("main.cfg"), Listed("sub.cfg"), Listed("other.cfg")}));
}

// The failed read and its reworded warning are in memory_config_test.cc.
TEST_F(ConfigReaderTest, DirectiveWarningsUseTheDescendantsMessages) {
  Put("main.cfg", Lines({"include missing.cfg", "include main.cfg"}));
  RewordingReader reader;
  EXPECT_EQ(reader.Parse("main.cfg"), ParseOk);
  // The reworded text replaces the message alone; the location in front of it is still added by
  // the reader.
  EXPECT_EQ(reader.events, (std::vector<std::string>{
                               Warned("main.cfg", 1, "open? missing.cfg"),
                               Warned("main.cfg", 2, "again? main.cfg"),
                           }));
}

TEST(ConfigReaderMessagesTest, BuildTheirTexts) {
  ConfigReader reader;
  EXPECT_EQ(Str(reader.CannotOpenMessage("a.cfg")), "Unable to open file a.cfg");
  EXPECT_EQ(Str(reader.CannotReadMessage("a.cfg")), "Unable to read file a.cfg");
  EXPECT_EQ(Str(reader.CyclicIncludeMessage("a.cfg")), "Cyclic/dupe include - a.cfg");
  EXPECT_EQ(Str(reader.WrongValueMessage("WHEN", "Funday")),
            "Wrong value of keyword \"WHEN\" - \"Funday\"");
  // The fixed part has 20 bytes, so with 250 more the message would need 270; it is cut at 255.
  EXPECT_EQ(reader.CannotOpenMessage(Short(std::string(250, 'n'))).Length(), 255);
}

}  // namespace
}  // namespace hatchlet
