// ShortStr, its primitives, code page 866 case mapping, trimming, words, fill, quotes and
// replacement.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_text.h"
#include "text/text.h"

namespace hatchlet {
namespace {

// Checks the length-counted text type and the routines built on it by turning a std::string into a
// ShortStr with Short, running one operation, and comparing the bytes that Str gives back. Most
// tests walk a table of inputs and expected results, with SCOPED_TRACE naming the row that failed.
// Positions are 1-based throughout and 0 stands for "not found". The limit of 255 bytes is met
// from both sides, so many inputs are built to end exactly at it or just past it. Case mapping is
// compared with a small range table kept here, and the tests share no mutable state, so their
// order is free.
std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// --- ShortStr ---------------------------------------------------------------------------------

TEST(ShortStrTest, HoldsEveryByteIncludingNul) {
  // The explicit size of 4 is needed because building the std::string from the literal alone would
  // stop at the NUL and leave just "a".
  const std::string bytes("a\0b\xFF", 4);
  ShortStr s = Short(bytes);
  EXPECT_EQ(s.Length(), 4);
  EXPECT_EQ(Str(s), bytes);
  EXPECT_FALSE(s == ShortStr("a"));  // the NUL does not end the text
  EXPECT_TRUE(ShortStr().Empty());
  EXPECT_TRUE(ShortStr(nullptr).Empty());
}

// Covers both ways in, a byte string with a known size and a C string whose end must be found;
// both have to stop at the same byte.
TEST(ShortStrTest, ConstructionKeepsTheFirst255Bytes) {
  std::string long_text;
  // The running alphabet makes the kept part recognisable. With 300 bytes, keeping the last 255
  // instead of the first would start at i = 45, a 't', and not at 'a'; a text of one repeated
  // letter could not show that.
  for (int i = 0; i < 300; ++i) long_text += static_cast<char>('a' + i % 26);
  ShortStr from_bytes = Short(long_text);
  ShortStr from_literal(long_text.c_str());
  EXPECT_EQ(Str(from_bytes), long_text.substr(0, 255));
  EXPECT_EQ(Str(from_literal), long_text.substr(0, 255));
}

TEST(ShortStrTest, EqualityNeedsSameLengthAndBytes) {
  EXPECT_TRUE(ShortStr("abc") == ShortStr("abc"));
  EXPECT_FALSE(ShortStr("abc") == ShortStr("ABC"));  // case matters
  EXPECT_FALSE(ShortStr("abc") == ShortStr("ab"));
  EXPECT_FALSE(ShortStr("ab") == ShortStr("abc"));
  EXPECT_TRUE(ShortStr() == ShortStr(""));
}

// Shortening changes the length and leaves "def" behind it in the storage, so a comparison of the
// whole storage would call these equal texts different.
TEST(ShortStrTest, EqualityIgnoresBytesBeyondTheLength) {
  ShortStr a("abcdef");
  a.SetLength(3);
  EXPECT_TRUE(a == ShortStr("abc"));
}

// 200 + 100 bytes would make 300, so the right operand loses its last 45 and 55 of its bytes
// remain. Joining with an empty text on either side must change nothing.
TEST(ShortStrTest, JoiningCutsAt255) {
  ShortStr a = Short(Repeat('a', 200));
  ShortStr b = Short(Repeat('b', 100));
  EXPECT_EQ(Str(a + b), Repeat('a', 200) + Repeat('b', 55));
  EXPECT_EQ(Str(ShortStr("ab") + ShortStr()), "ab");
  EXPECT_EQ(Str(ShortStr() + ShortStr("ab")), "ab");
}

TEST(ShortStrTest, AppendReportsWhetherEverythingFitted) {
  ShortStr s = Short(Repeat('a', 250));
  // 250 + 5 is exactly 255, which still counts as fitting.
  EXPECT_TRUE(s.Append(ShortStr("12345")));
  EXPECT_EQ(s.Length(), 255);
  // Appending nothing to a full text loses nothing, so the answer is true even though there is no
  // room left.
  EXPECT_TRUE(s.Append(ShortStr()));
  EXPECT_FALSE(s.Append(ShortStr("x")));
  EXPECT_FALSE(s.Append(static_cast<uint8_t>('x')));
  EXPECT_EQ(Str(s), Repeat('a', 250) + "12345");

  ShortStr t = Short(Repeat('a', 253));
  // A failed append is not undone: of three bytes the two that fit are kept, 253 + 2 = 255, and
  // the result only tells that something was lost.
  EXPECT_FALSE(t.Append(ShortStr("xyz")));
  EXPECT_EQ(Str(t), Repeat('a', 253) + "xy");
}

// The fitted test must use the length the tail had before the append grew it.
TEST(ShortStrTest, AppendMayTakeItsOwnText) {
  ShortStr s("abc");
  // The text grows from 3 to 6 bytes while it is also the tail. Comparing the 3 bytes added with
  // the new length 6 would wrongly report a cut.
  EXPECT_TRUE(s.Append(s));
  EXPECT_EQ(Str(s), "abcabc");

  ShortStr t = Short(Repeat('a', 200));
  EXPECT_FALSE(t.Append(t));
  EXPECT_EQ(Str(t), Repeat('a', 255));
}

// A negative length becomes 0 and one above 255 becomes 255. After growing, only the length is
// checked, because nothing here says what the newly covered bytes hold.
TEST(ShortStrTest, SetLengthClamps) {
  ShortStr s("abc");
  s.SetLength(-1);
  EXPECT_EQ(s.Length(), 0);
  s.SetLength(1000);
  EXPECT_EQ(s.Length(), 255);
}

// --- Primitives -------------------------------------------------------------------------------

struct SubTextCase {
  std::string s;
  int index;
  int count;
  std::string expected;
};

// An index below 1 moves to 1 without shortening the count: index 0 with count 2 gives "he", not
// "h". The INT_MAX count guards against computing index + count, which would overflow an int.
// Index 256 guards against narrowing to a byte, where it would turn into 0 and then count as 1.
TEST(SubTextTest, AbsorbsOutOfRangeIndexAndCount) {
  const std::vector<SubTextCase> cases = {
      {"hello", 1, 3, "hel"},
      {"hello", 2, 3, "ell"},
      {"hello", 5, 1, "o"},
      {"hello", 0, 2, "he"},  // index below 1 counts as 1
      {"hello", -5, 2, "he"},
      {"hello", INT_MIN, 2, "he"},
      {"hello", 6, 1, ""},  // beyond the length
      {"hello", 256, 1, ""},
      {"hello", INT_MAX, 1, ""},
      {"hello", 2, 0, ""},
      {"hello", 2, -1, ""},
      {"hello", 2, INT_MIN, ""},
      {"hello", 2, 100, "ello"},  // never runs past the end
      {"hello", 2, INT_MAX, "ello"},
      {"hello", 0, 255, "hello"},
      {"", 1, 1, ""},
  };
  for (const SubTextCase& c : cases) {
    SCOPED_TRACE(c.s + " @" + std::to_string(c.index) + " #" + std::to_string(c.count));
    EXPECT_EQ(Str(SubText(Short(c.s), c.index, c.count)), c.expected);
  }
}

// Position 255 is the last one a text can have, so a bound that is one too small would lose the
// "z".
TEST(SubTextTest, ReachesTheLastByteOfAFullText) {
  std::string full = Repeat('a', 254) + "z";
  EXPECT_EQ(Str(SubText(Short(full), 255, 1)), "z");
  EXPECT_EQ(Str(SubText(Short(full), 1, 255)), full);
}

// `s` is the target before the call, and `capacity` limits the length of the whole result, not of
// the inserted part.
struct InsertCase {
  std::string source;
  std::string s;
  int index;
  int capacity;
  std::string expected;
};

// The result is formed as if there were no limit and then cut at its end. "XY" before position 2
// of "abc" makes "aXYbc"; capacity 4 leaves "aXYb" and capacity 2 leaves "aX", so the cut may
// reach into the inserted text. A capacity of 0 or less empties the target.
TEST(InsertTextTest, InsertsBeforeIndexAndCutsToCapacity) {
  const std::vector<InsertCase> cases = {
      {"XY", "abc", 1, 255, "XYabc"},
      {"XY", "abc", 2, 255, "aXYbc"},
      {"XY", "abc", 3, 255, "abXYc"},
      {"XY", "abc", 4, 255, "abcXY"},    // just past the end appends
      {"XY", "abc", 100, 255, "abcXY"},  // far beyond the end appends
      {"XY", "abc", INT_MAX, 255, "abcXY"},
      {"XY", "abc", 0, 255, "XYabc"},  // below 1 counts as 1
      {"XY", "abc", INT_MIN, 255, "XYabc"},
      {"XY", "", 1, 255, "XY"},
      {"", "abc", 2, 255, "abc"},
      {"XY", "abc", 2, 4, "aXYb"},  // the cut drops the tail of the result
      {"XY", "abc", 2, 2, "aX"},
      {"XY", "abc", 2, 0, ""},
      {"XY", "abc", 2, -1, ""},
      {"XY", "abc", 2, 300, "aXYbc"},  // a capacity above 255 is 255
  };
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(c.source + " into " + c.s + " @" + std::to_string(c.index) + " cap " +
                 std::to_string(c.capacity));
    ShortStr s = Short(c.s);
    InsertText(Short(c.source), s, c.index, c.capacity);
    EXPECT_EQ(Str(s), c.expected);
  }
}

TEST(InsertTextTest, ResultBeyond255KeepsTheLeadingBytes) {
  ShortStr s = Short(Repeat('a', 250));
  // With no capacity given the limit is still 255: 10 + 250 bytes make 260, and the five that go
  // are at the end of the old text.
  InsertText(ShortStr("0123456789"), s, 1);
  EXPECT_EQ(Str(s), "0123456789" + Repeat('a', 245));

  ShortStr t = Short(Repeat('a', 250));
  // 247 bytes stand before the insertion point, leaving room for 8 of the 10 source bytes. The
  // "89" and the three old bytes behind it are all lost.
  InsertText(ShortStr("0123456789"), t, 248, 255);
  EXPECT_EQ(Str(t), Repeat('a', 247) + "01234567");
}

// Source and target are the same object here, so the source has to be read as it was before the
// target changes: "a" + "abc" + "bc". Moving the tail first and then reading the source would pick
// up shifted bytes.
TEST(InsertTextTest, SourceMayBeTheTargetItself) {
  ShortStr s("abc");
  InsertText(s, s, 2);
  EXPECT_EQ(Str(s), "aabcbc");
}

struct DeleteCase {
  std::string s;
  int index;
  int count;
  std::string expected;
};

// Unlike SubText and InsertText, an index below 1 is not raised to 1; the call then removes
// nothing. A count past the end removes just what is there, and with INT_MAX the end cannot be
// found by adding index and count without overflow.
TEST(DeleteTextTest, RemovesUpToCountAndIgnoresBadArguments) {
  const std::vector<DeleteCase> cases = {
      {"hello", 2, 2, "hlo"},   {"hello", 1, 1, "ello"},
      {"hello", 5, 1, "hell"},  {"hello", 1, 5, ""},
      {"hello", 1, 100, ""},    {"hello", 3, INT_MAX, "he"},
      {"hello", 0, 2, "hello"}, {"hello", -1, 2, "hello"},
      {"hello", 2, 0, "hello"}, {"hello", 2, -3, "hello"},
      {"hello", 6, 1, "hello"}, {"hello", INT_MAX, 1, "hello"},
      {"", 1, 1, ""},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.s + " @" + std::to_string(c.index) + " #" + std::to_string(c.count));
    ShortStr s = Short(c.s);
    DeleteText(s, c.index, c.count);
    EXPECT_EQ(Str(s), c.expected);
  }
}

// Removing the "y" at 254 must move the last byte down from 255, so the tail to be moved is a
// single byte at the very limit.
TEST(DeleteTextTest, WorksAtTheEndOfAFullText) {
  ShortStr s = Short(Repeat('a', 253) + "yz");
  DeleteText(s, 254, 1);
  EXPECT_EQ(Str(s), Repeat('a', 253) + "z");
}

// `expected` is the 1-based position of the match, or 0 when there is none.
struct FindCase {
  std::string pattern;
  std::string s;
  int expected;
};

// In "aab" the search for "ab" matches one byte at position 1, fails on the next, and must try
// again from position 2 and not from behind the bytes it has compared. The last row asks for "a"
// and a NUL in a text of one byte: whatever lies behind the length must not complete a match.
TEST(FindTextTest, FirstOccurrenceOrZero) {
  const std::vector<FindCase> cases = {
      {"h", "hello", 1},
      {"lo", "hello", 4},
      {"o", "hello", 5},
      {"l", "hello", 3},  // the first of two
      {"hello", "hello", 1},
      {"ab", "aab", 2},  // a near match must not hide the real one
      {"aab", "aaab", 2},
      {"x", "hello", 0},
      {"L", "hello", 0},  // case matters
      {"", "hello", 0},   // an empty pattern is never found
      {"", "", 0},
      {"hellos", "hello", 0},  // longer than the text
      {"a", "", 0},
      {std::string("\0b", 2), std::string("a\0b", 3), 2},  // NUL is an ordinary byte
      {std::string("a\0", 2), "a", 0},
  };
  for (const FindCase& c : cases) {
    // PrintToString escapes bytes such as NUL, which would make a plain message hard to read.
    SCOPED_TRACE(testing::PrintToString(c.pattern) + " in " + testing::PrintToString(c.s));
    EXPECT_EQ(FindText(Short(c.pattern), Short(c.s)), c.expected);
  }
}

// "xyz" takes positions 253 to 255 and must be found. "xyzz" would need a byte 256, so the
// comparison has to stop at the length even after three matching bytes.
TEST(FindTextTest, FindsAPatternEndingAtByte255) {
  ShortStr s = Short(Repeat('a', 252) + "xyz");
  EXPECT_EQ(FindText(ShortStr("xyz"), s), 253);
  EXPECT_EQ(FindText(ShortStr("xyzz"), s), 0);
}

TEST(CharTextTest, HoldsOneByte) {
  for (int c : {0, int{'a'}, 0xFF}) {
    ShortStr s = CharText(static_cast<uint8_t>(c));
    // Stops the test if the length is wrong, since reading s[1] means something only when there is
    // a first byte.
    ASSERT_EQ(s.Length(), 1);
    EXPECT_EQ(s[1], c);
  }
}

// CharAt answers 0 for a position past the length, so callers can look one byte ahead without
// testing the length first. That 0 looks the same as a NUL stored in the text.
TEST(CharTextTest, CharAtGivesNulBeyondTheLength) {
  EXPECT_EQ(CharAt(ShortStr("q"), 1), 'q');
  EXPECT_EQ(CharAt(ShortStr("q"), 2), 0);
  EXPECT_EQ(CharAt(ShortStr(), 1), 0);
  EXPECT_EQ(CharAt(ShortStr("abc"), 3), 'c');
  EXPECT_EQ(CharAt(ShortStr("abc"), 255), 0);
  ShortStr shortened("abcdef");  // the bytes behind the length are stale, not NUL
  shortened.SetLength(3);
  EXPECT_EQ(CharAt(shortened, 4), 0);
  ShortStr full = Short(Repeat('a', 254) + "z");
  EXPECT_EQ(CharAt(full, 255), 'z');
  // Position 256 must not be narrowed to a byte before it is compared with the length.
  EXPECT_EQ(CharAt(full, 256), 0);
}

// Absent and empty are one state: a new StoredText is absent, equals an empty text, and goes back
// to absent when an empty text is set. StoredTextOrEmpty also takes a null pointer, so a caller
// need not tell a missing object from an absent text.
TEST(StoredTextTest, EmptyTextIsStoredAsAbsent) {
  EXPECT_EQ(Str(StoredTextOrEmpty(nullptr)), "");

  StoredText stored;
  EXPECT_TRUE(stored.Absent());
  EXPECT_TRUE(stored.Equals(ShortStr()));
  EXPECT_EQ(Str(StoredTextOrEmpty(&stored)), "");

  stored.Set(ShortStr("abc"));
  EXPECT_FALSE(stored.Absent());
  EXPECT_EQ(Str(StoredTextOrEmpty(&stored)), "abc");
  EXPECT_TRUE(stored.Equals(ShortStr("abc")));
  EXPECT_FALSE(stored.Equals(ShortStr("ab")));
  EXPECT_FALSE(stored.Equals(ShortStr("abd")));
  EXPECT_FALSE(stored.Equals(ShortStr()));

  // The joined text is complete before Set runs, so the old value is no longer needed when it is
  // replaced.
  stored.Set(stored.Value() + ShortStr("d"));  // replacing with a text derived from itself
  EXPECT_EQ(Str(stored.Value()), "abcd");

  stored.Set(ShortStr());
  EXPECT_TRUE(stored.Absent());
}

TEST(StoredTextTest, KeepsAFullTextWithNulBytes) {
  // The size 2 keeps the leading NUL in the std::string, and 2 + 253 fills a text exactly. With
  // the NUL first, any step that measured the text as a C string would take it for empty and so
  // for absent.
  std::string bytes = std::string("\0\xFF", 2) + Repeat('x', 253);
  StoredText stored;
  stored.Set(Short(bytes));
  EXPECT_EQ(Str(StoredTextOrEmpty(&stored)), bytes);
  EXPECT_TRUE(stored.Equals(Short(bytes)));
}

// --- CharSet ----------------------------------------------------------------------------------

TEST(TextCharSetTest, WordDelimsAreTabAndSpaceOnly) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(WordDelims.Contains(static_cast<uint8_t>(c)), c == 9 || c == 32) << "byte " << c;
  }
}

// 7 and 8 lie on either side of a step between groups of eight bits, 127 and 128 on either side of
// the sign bit of a char, and 0 and 255 are the ends. Checking all 256 values also shows that no
// neighbour was set by mistake.
TEST(TextCharSetTest, MembersAtByteAndBitBoundaries) {
  constexpr CharSet kSet{0, 7, 8, 127, 128, 255};
  const std::vector<int> members = {0, 7, 8, 127, 128, 255};
  for (int c = 0; c < 256; ++c) {
    bool expected = std::find(members.begin(), members.end(), c) != members.end();
    EXPECT_EQ(kSet.Contains(static_cast<uint8_t>(c)), expected) << "byte " << c;
  }
}

// --- Case mapping -----------------------------------------------------------------------------

// The letter ranges of code page 866 that have a case pair in this program; every other byte maps
// to itself in both directions.
struct CaseRange {
  // First byte of the run in lower case; the matching upper case run starts at upper_first and
  // both are `size` bytes long.
  int lower_first;
  int upper_first;
  int size;
};
// Cyrillic needs two rows because its lower case letters are split around the line-drawing bytes
// 0xB0 to 0xDF: the first 16 are 0x20 above their capitals, the other 16 are 0x50 above. The runs
// do not overlap, so the order of the rows does not matter.
constexpr CaseRange kCaseRanges[] = {
    {0x61, 0x41, 26},  // Latin
    {0xA0, 0x80, 16},  // Cyrillic a to p
    {0xE0, 0x90, 16},  // Cyrillic r to ya
    {0xF1, 0xF0, 1},   // yo
};

// Keeps the offset within the run and moves it to the upper case start: 0xE3 is 3 past 0xE0, so it
// gives 0x93. A byte in no lower case run, capitals included, comes back as it is.
int ExpectedUpper(int c) {
  for (const CaseRange& r : kCaseRanges) {
    if (c >= r.lower_first && c < r.lower_first + r.size) return c - r.lower_first + r.upper_first;
  }
  return c;
}

// The same lookup the other way round: 0x93 is 3 past 0x90 and gives 0xE3.
int ExpectedLower(int c) {
  for (const CaseRange& r : kCaseRanges) {
    if (c >= r.upper_first && c < r.upper_first + r.size) return c - r.upper_first + r.lower_first;
  }
  return c;
}

TEST(CaseMapTest, EveryByteMatchesTheCodePageTable) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE("byte " + std::to_string(c));
    EXPECT_EQ(UpperChar(static_cast<uint8_t>(c)), ExpectedUpper(c));
    EXPECT_EQ(LowerChar(static_cast<uint8_t>(c)), ExpectedLower(c));
  }
}

// The ranges are written out by hand and not derived from kCaseRanges, so a wrong row in that
// table cannot hide here. They are exactly the bytes outside every lower and upper case run.
TEST(CaseMapTest, BytesWithoutACasePairStayInBothDirections) {
  std::vector<int> fixed;
  for (int c = 0; c < 0x41; ++c) fixed.push_back(c);
  for (int c = 0x5B; c <= 0x60; ++c) fixed.push_back(c);  // punctuation between the Latin ranges
  for (int c = 0x7B; c <= 0x7F; ++c) fixed.push_back(c);
  for (int c = 0xB0; c <= 0xDF; ++c) fixed.push_back(c);  // line drawing
  for (int c = 0xF2; c <= 0xFF; ++c) fixed.push_back(c);  // Ukrainian, Belarusian and the rest
  for (int c : fixed) {
    SCOPED_TRACE("byte " + std::to_string(c));
    EXPECT_EQ(UpperChar(static_cast<uint8_t>(c)), c);
    EXPECT_EQ(LowerChar(static_cast<uint8_t>(c)), c);
  }
}

// Literal pairs, mostly the first and last letter of each run, where a range that is one too short
// or too long shows first. They also check that mapping a letter that already has the wanted case
// changes nothing.
TEST(CaseMapTest, NamedPairs) {
  struct Pair {
    int lower;
    int upper;
  };
  const std::vector<Pair> pairs = {
      {'a', 'A'}, {'z', 'Z'}, {0xA0, 0x80}, {0xAF, 0x8F}, {0xE0, 0x90}, {0xEF, 0x9F}, {0xF1, 0xF0},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE("pair " + std::to_string(p.lower) + "/" + std::to_string(p.upper));
    EXPECT_EQ(UpperChar(static_cast<uint8_t>(p.lower)), p.upper);
    EXPECT_EQ(LowerChar(static_cast<uint8_t>(p.upper)), p.lower);
    EXPECT_EQ(UpperChar(static_cast<uint8_t>(p.upper)), p.upper);  // already upper
    EXPECT_EQ(LowerChar(static_cast<uint8_t>(p.lower)), p.lower);  // already lower
  }
}

// Two texts cover all 256 byte values, since one text holds at most 255.
std::vector<ShortStr> AllBytesTexts() {
  // Each half is 128 bytes long, so neither is cut by Short; `low` starts with the NUL.
  std::string low, high;
  for (int c = 0; c < 128; ++c) low += static_cast<char>(c);
  for (int c = 128; c < 256; ++c) high += static_cast<char>(c);
  return {Short(low), Short(high)};
}

// The returning and the in-place forms must agree with each other and with the range table. The
// length check comes first and stops the test, because the loop reads both results up to the
// original's length.
TEST(CaseMapTest, TextFormsMapEveryByteAndKeepTheLength) {
  for (const ShortStr& original : AllBytesTexts()) {
    ShortStr upper = UpperText(original);
    ShortStr lower = LowerText(original);
    ShortStr upper_in_place = original;
    UpperInPlace(upper_in_place);
    ShortStr lower_in_place = original;
    LowerInPlace(lower_in_place);
    ASSERT_EQ(upper.Length(), original.Length());
    ASSERT_EQ(lower.Length(), original.Length());
    EXPECT_TRUE(upper == upper_in_place);
    EXPECT_TRUE(lower == lower_in_place);
    for (int i = 1; i <= original.Length(); ++i) {
      SCOPED_TRACE("byte " + std::to_string(original[i]));
      EXPECT_EQ(upper[i], ExpectedUpper(original[i]));
      EXPECT_EQ(lower[i], ExpectedLower(original[i]));
    }
  }
}

// The four high bytes cover both directions: 0x8F and 0xF0 are already upper case and change only
// in LowerText, to 0xAF and 0xF1, while 0xA0 and 0xF1 change only in UpperText, to 0x80 and 0xF0.
TEST(CaseMapTest, FunctionFormsLeaveTheArgumentAlone) {
  const ShortStr original = Short("Mixed \x8F\xA0\xF0\xF1");
  ShortStr copy = original;
  EXPECT_EQ(Str(UpperText(copy)), "MIXED \x8F\x80\xF0\xF0");
  EXPECT_EQ(Str(LowerText(copy)), "mixed \xAF\xA0\xF1\xF1");
  EXPECT_TRUE(copy == original);
  EXPECT_TRUE(UpperText(ShortStr()).Empty());
  EXPECT_TRUE(LowerText(ShortStr()).Empty());
}

// The last byte is a letter of its own kind, so a loop that ends at 254 would leave it unmapped.
// An 8-bit counter tested with "up to and including 255" would not end at all.
TEST(CaseMapTest, InPlaceFormsReachByte255) {
  ShortStr s = Short(Repeat('a', 254) + "\xE0");
  UpperInPlace(s);
  EXPECT_EQ(Str(s), Repeat('A', 254) + "\x90");
  LowerInPlace(s);
  EXPECT_EQ(Str(s), Repeat('a', 254) + "\xE0");
}

// --- Trimming ---------------------------------------------------------------------------------

struct TrimCase {
  std::string s;
  std::string leading;  // TrimLeading by WordDelims
  std::string both;     // TrimBoth by WordDelims
};

TEST(TrimTest, LeadingAndBothByBlanks) {
  const std::vector<TrimCase> cases = {
      {"", "", ""},
      {" ", "", ""},
      {" \t \t", "", ""},
      {Repeat('\t', 9), "", ""},  // the backward scan must stop at the text's start
      {Repeat(' ', 32), "", ""},
      {"a", "a", "a"},
      {"  a", "a", "a"},
      {"a  ", "a  ", "a"},
      {"\t a b \t", "a b \t", "a b"},  // blanks between words stay
      {" a \t b ", "a \t b ", "a \t b"},
      {"\r\na\r\n", "\r\na\r\n", "\r\na\r\n"},  // CR and LF are no blanks
      {std::string("\0 ", 2), std::string("\0 ", 2), std::string("\0", 1)},
  };
  for (const TrimCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.s));
    // One text feeds all the calls below, so the returning forms must leave it alone; the in-place
    // forms work on copies of it.
    ShortStr s = Short(c.s);
    EXPECT_EQ(Str(TrimLeading(s, WordDelims)), c.leading);
    EXPECT_EQ(Str(TrimLeadingBlanks(s)), c.leading);
    EXPECT_EQ(Str(TrimBoth(s, WordDelims)), c.both);

    ShortStr leading_in_place = s;
    TrimLeadingBlanksInPlace(leading_in_place);
    EXPECT_EQ(Str(leading_in_place), c.leading);
    ShortStr both_in_place = s;
    TrimBlanksInPlace(both_in_place);
    EXPECT_EQ(Str(both_in_place), c.both);
  }
}

// In a text of 255 delimiters there is no other byte to stop the scan, so the length has to. The
// rows with one "x" put the only byte to keep at the very end or the very start.
TEST(TrimTest, FullLengthTexts) {
  EXPECT_EQ(Str(TrimBoth(Short(Repeat(' ', 255)), WordDelims)), "");
  EXPECT_EQ(Str(TrimLeading(Short(Repeat('\t', 255)), WordDelims)), "");
  EXPECT_EQ(Str(TrimBoth(Short(Repeat(' ', 254) + "x"), WordDelims)), "x");
  EXPECT_EQ(Str(TrimBoth(Short("x" + Repeat(' ', 254)), WordDelims)), "x");
  EXPECT_EQ(Str(TrimLeading(Short(Repeat(' ', 254) + "x"), WordDelims)), "x");
  EXPECT_EQ(Str(TrimLeading(Short(Repeat('x', 255)), WordDelims)), Repeat('x', 255));
}

// Only members of the given set are trimmed. Once the outer commas are gone the blanks stop the
// scan, and the comma between a and b is never reached.
TEST(TrimTest, OtherDelimiterSets) {
  constexpr CharSet kCommas{','};
  EXPECT_EQ(Str(TrimBoth(ShortStr(",, a,b ,"), kCommas)), " a,b ");
  EXPECT_EQ(Str(TrimLeading(ShortStr(",, a,b ,"), kCommas)), " a,b ,");
  EXPECT_EQ(Str(TrimBoth(ShortStr(",,,"), kCommas)), "");
}

// --- Words ------------------------------------------------------------------------------------

struct WordCase {
  std::string s;
  std::vector<int> positions;  // where each word starts
  // Runs parallel to `positions`: entry n - 1 of both describes word n.
  std::vector<std::string> words;
};

// Checks the three word functions against each other's view of one text. Words are numbered from 1
// while the vectors start at 0, hence n - 1, and each row needs as many positions as words.
void ExpectWords(const std::vector<WordCase>& cases, const CharSet& delims) {
  for (const WordCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.s));
    ShortStr s = Short(c.s);
    int count = static_cast<int>(c.words.size());
    EXPECT_EQ(WordCount(s, delims), count);
    for (int n = 1; n <= count; ++n) {
      SCOPED_TRACE("word " + std::to_string(n));
      EXPECT_EQ(WordPosition(s, delims, n), c.positions[static_cast<size_t>(n - 1)]);
      EXPECT_EQ(Str(ExtractWord(s, delims, n)), c.words[static_cast<size_t>(n - 1)]);
    }
    // Numbers outside 1 to count must give position 0 and an empty text. For a text without words
    // the loop above does nothing, and count + 1 checks here that there is no first word.
    for (int n : {0, -1, INT_MIN, count + 1, count + 2, INT_MAX}) {
      SCOPED_TRACE("missing word " + std::to_string(n));
      EXPECT_EQ(WordPosition(s, delims, n), 0);
      EXPECT_EQ(Str(ExtractWord(s, delims, n)), "");
    }
  }
}

// A run of delimiters of any length and mix separates just once, so no empty words arise. In the
// row with three words, a tab and a blank put "one" at 3, and the four delimiters after it put
// "two" at 10.
TEST(WordTest, BlankSeparatedWords) {
  ExpectWords(
      {
          {"", {}, {}},
          {"   ", {}, {}},
          {" \t\t ", {}, {}},
          {"a", {1}, {"a"}},
          {" a", {2}, {"a"}},  // leading blanks count in the position
          {"a ", {1}, {"a"}},
          {"one two", {1, 5}, {"one", "two"}},
          {"one\ttwo", {1, 5}, {"one", "two"}},
          {"\t one \t\t two  three\t", {3, 10, 15}, {"one", "two", "three"}},
          {"a\r\nb c", {1, 6}, {"a\r\nb", "c"}},  // CR and LF belong to the word
      },
      WordDelims);
}

TEST(WordTest, FullLengthTexts) {
  std::string one_word = Repeat('x', 255);
  std::string tail_word = Repeat(' ', 254) + "x";
  // 128 one-letter words, the most a 255-byte text can hold.
  std::string most_words;
  std::vector<int> positions;
  std::vector<std::string> words;
  for (int i = 0; i < 128; ++i) {
    // Odd steps add a blank and even ones a tab, so both delimiters are used.
    if (i > 0) most_words += (i % 2 ? ' ' : '\t');
    // Taken before the letter is added, so it is the size so far plus 1: 1, 3, 5 and so on up to
    // 255 for the last word.
    positions.push_back(static_cast<int>(most_words.size()) + 1);
    words.push_back(std::string(1, static_cast<char>('a' + i % 26)));
    most_words += words.back();
  }
  // 128 letters and 127 delimiters. If the text were longer, Short would cut it and the expected
  // words would no longer describe it.
  ASSERT_EQ(most_words.size(), 255u);
  ExpectWords(
      {
          {one_word, {1}, {one_word}},
          {tail_word, {255}, {"x"}},
          {"ab" + Repeat(' ', 250) + "cde", {1, 253}, {"ab", "cde"}},
          {most_words, positions, words},
      },
      WordDelims);
}

TEST(WordTest, OtherDelimiterSets) {
  ExpectWords(
      {
          {"a,,b", {1, 4}, {"a", "b"}},
          {"x y,z", {1, 5}, {"x y", "z"}},  // a blank is a word character here
      },
      CharSet{','});
}

struct AfterCase {
  std::string s;
  // How many delimiter characters to pass, not how many words.
  int n;
  std::string expected;
};

// Here each delimiter counts by itself, unlike in the word functions where a run counts once. In
// "weekly  mon" the first blank is byte 7, so n = 1 returns everything from byte 8, the second
// blank included. An n of 0 or less returns the whole text. An empty result may mean too few
// delimiters or nothing behind the last one.
TEST(TextAfterDelimsTest, CountsSingleDelimiterCharacters) {
  const std::vector<AfterCase> cases = {
      {"weekly  mon", 1, " mon"},  // the second blank is kept
      {"weekly  mon", 2, "mon"},
      {"weekly  mon", 3, ""},  // fewer delimiters than asked for
      {"a b c", 1, "b c"},
      {"a\tb c", 2, "c"},
      {" a", 1, "a"},
      {"a b ", 2, ""},  // the last delimiter ends the text
      {"abc", 1, ""},
      {"abc", 0, "abc"},
      {"abc", -1, "abc"},
      {" abc", 0, " abc"},
      {"", 0, ""},
      {"", 1, ""},
      {"a b", INT_MAX, ""},
  };
  for (const AfterCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.s) + " after " + std::to_string(c.n));
    EXPECT_EQ(Str(TextAfterDelims(Short(c.s), WordDelims, c.n)), c.expected);
    EXPECT_EQ(Str(TextAfterBlanks(Short(c.s), c.n)), c.expected);
  }
}

// The first row passes over blanks because only the comma is in its set. In the second the
// delimiter is byte 254 and one byte is left; in the third n = 0 must return a full text without
// losing its last byte.
TEST(TextAfterDelimsTest, OtherDelimiterSetsAndFullLength) {
  EXPECT_EQ(Str(TextAfterDelims(ShortStr("a b,c d"), CharSet{','}, 1)), "c d");
  EXPECT_EQ(Str(TextAfterBlanks(Short(Repeat('x', 253) + " y"), 1)), "y");
  EXPECT_EQ(Str(TextAfterDelims(Short(Repeat('x', 254) + " "), WordDelims, 0)),
            Repeat('x', 254) + " ");
}

// --- PadLeft ----------------------------------------------------------------------------------

struct PadCase {
  std::string s;
  char fill;
  int32_t width;
  std::string expected;
};

// The fill is the width less the length: "5" at width 3 gets two zeros. INT32_MIN is there because
// subtracting a length from it would overflow. In the NUL row the expected literal is split before
// the 7, since "\07" would be read as a single octal escape.
TEST(PadLeftTest, FillsOnTheLeftUpToTheWidth) {
  const std::vector<PadCase> cases = {
      {"5", '0', 3, "005"},
      {"42", '0', 3, "042"},
      {"123", '0', 3, "123"},
      {"12345", '0', 3, "12345"},  // longer than the width: unchanged, never cut
      {"", '*', 2, "**"},
      {"", '*', 0, ""},
      {"ab", '*', 0, "ab"},
      {"ab", '*', -5, "ab"},
      {"ab", '*', INT32_MIN, "ab"},
      {"ab", ' ', 255, Repeat(' ', 253) + "ab"},
      {"ab", ' ', 256, Repeat(' ', 253) + "ab"},  // widths above 255 count as 255
      {"ab", ' ', 300, Repeat(' ', 253) + "ab"},
      {"ab", ' ', INT32_MAX, Repeat(' ', 253) + "ab"},
      {Repeat('x', 255), ' ', 300, Repeat('x', 255)},
      {"7", '\0', 3,
       std::string("\0\0"
                   "7",
                   3)},
  };
  for (const PadCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.s) + " width " + std::to_string(c.width));
    EXPECT_EQ(Str(PadLeft(Short(c.s), static_cast<uint8_t>(c.fill), c.width)), c.expected);
  }
}

// --- Unquote ----------------------------------------------------------------------------------

struct UnquoteCase {
  std::string s;
  std::string expected;
};

// The outer pair goes first, and only then are doubled quotes inside collapsed, two by two from
// the left. Four quotes leave an inner pair, which becomes one; five inner quotes are two pairs
// and a single one, which gives three. The pair needs two separate quotes, so a lone quote stays
// as it is.
TEST(UnquoteTest, RemovesOneEnclosingPairAndCollapsesDoubledQuotes) {
  const std::vector<UnquoteCase> cases = {
      {"", ""},
      {"x", "x"},
      {R"(")", R"(")"},  // one quote is no pair
      {R"("")", ""},
      {R"(""")", R"(")"},
      {R"("""")", R"(")"},
      {R"("""""")", R"("")"},
      {R"("abc")", "abc"},
      {R"("abc)", R"("abc)"},  // quoted at one end only
      {R"(abc")", R"(abc")"},
      {R"(a""b)", R"(a""b)"},  // no enclosing pair: nothing is collapsed
      {R"(""a"")", R"("a")"},
      {R"("a"b")", R"(a"b)"},  // a single inner quote stays
      {R"("a""b")", R"(a"b)"},
      {R"("a"""b")", R"(a""b)"},     // three become two
      {R"("a""""b")", R"(a""b)"},    // four become two
      {R"("a"""""b")", R"(a"""b)"},  // five become three
      {R"("a""b""c")", R"(a"b"c)"},
      {R"("ab"")", R"(ab")"},  // a quote ending the inner text stays single
      {R"("""ab")", R"("ab)"},
      {"'ab'", "'ab'"},
  };
  for (const UnquoteCase& c : cases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(Str(Unquote(Short(c.s))), c.expected);
  }
}

// The input is 253 + 2 = 255 bytes, so the closing quote is the last possible byte and must still
// be seen as half of the pair.
TEST(UnquoteTest, FullLengthText) {
  std::string inner = Repeat('x', 253);
  EXPECT_EQ(Str(Unquote(Short("\"" + inner + "\""))), inner);
}

// --- ReplaceAll -------------------------------------------------------------------------------

struct ReplaceCase {
  std::string s;
  std::string find;
  std::string replacement;
  bool case_sensitive;
  std::string expected;
};

// Matches do not overlap: in "aaa" the find "aa" takes the first two bytes and the single "a" left
// over stays, giving "ba". Ignoring case affects only the search; the bytes around a match and the
// replacement keep their case.
TEST(ReplaceAllTest, ReplacesLeftToRight) {
  const std::vector<ReplaceCase> cases = {
      {"a%f%b%f%", "%f%", "X", true, "aXbX"},
      {"%f%", "%f%", "", true, ""},
      {"a,b,,c,", ",", "", true, "abc"},
      {"aaaa", "aa", "b", true, "bb"},
      {"aaa", "aa", "b", true, "ba"},
      {"abcABC", "abc", "x", true, "xABC"},  // case matters when asked to
      {"abcABCaBc", "AbC", "x", false, "xxx"},
      {"Hello World", "WORLD", "there", false, "Hello there"},  // the rest keeps its case
      {"run %P%", "%p%", "Dir", false, "run Dir"},  // the replacement is inserted unchanged
      {"abc", "", "x", true, "abc"},                // an empty find changes nothing
      {"abc", "", "x", false, "abc"},
      {"ab", "abc", "x", true, "ab"},  // a find longer than the text changes nothing
      {"", "a", "x", false, ""},
      {"abc", "x", "y", true, "abc"},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.s + " / " + c.find + " -> " + c.replacement +
                 (c.case_sensitive ? " (case)" : " (no case)"));
    ShortStr s = Short(c.s);
    // The result tells whether everything fitted, not whether anything was found, so it is true
    // also for the rows that change nothing.
    EXPECT_TRUE(ReplaceAll(s, Short(c.find), Short(c.replacement), c.case_sensitive));
    EXPECT_EQ(Str(s), c.expected);
  }
}

// In "aabb" the match at 2 is replaced by "a", giving "aab", and the search goes on at byte 3.
// Starting again at byte 2 would find a new "ab". For "a" replaced by "aa", searching the inserted
// text again would go on until the text was full.
TEST(ReplaceAllTest, ResumesBehindTheInsertedReplacement) {
  const std::vector<ReplaceCase> cases = {
      {"aa", "a", "aa", true, "aaaa"},  // a replacement holding the find is not replaced again
      {"abab", "b", "bb", true, "abbabb"}, {"%x%", "%x%", "<%x%>", false, "<%x%>"},
      {"aabb", "ab", "a", true, "aab"},  // the new "ab" begins inside the replacement
      {"xAbB", "ab", "A", false, "xAB"},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.s + " / " + c.find + " -> " + c.replacement);
    ShortStr s = Short(c.s);
    EXPECT_TRUE(ReplaceAll(s, Short(c.find), Short(c.replacement), c.case_sensitive));
    EXPECT_EQ(Str(s), c.expected);
  }
}

// Ignoring case must fold by code page 866 and not just by the Latin rules. The row expecting
// "###" holds the letters in lower case, in upper case and mixed, and all three match. The
// case-sensitive row finds nothing.
TEST(ReplaceAllTest, CaseInsensitiveWithCyrillicLetters) {
  // Cyrillic a, r, ya and yo in lower case, then the same letters in upper case.
  const std::string lower = "\xA0\xE0\xEF\xF1";
  const std::string upper = "\x80\x90\x9F\xF0";
  const std::vector<ReplaceCase> cases = {
      {"<" + lower + ">", upper, "1", false, "<1>"},
      {"<" + upper + ">", lower, "1", false, "<1>"},
      {lower + upper + "\x80\xE0\xEF\xF0", lower, "#", false, "###"},
      {"<" + upper + ">", lower, "1", true, "<" + upper + ">"},
      // The Ukrainian pair at 0xF2/0xF3 is not folded, so it stays distinct.
      {"\xF2\xF3", "\xF3", "x", false, "\xF2x"},
      // Line-drawing bytes have no case: only the letter between them is replaced.
      {"\xB0\x80\xB0", "\xA0", "x", false, "\xB0x\xB0"},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.s) + " / " + testing::PrintToString(c.find));
    ShortStr s = Short(c.s);
    EXPECT_TRUE(ReplaceAll(s, Short(c.find), Short(c.replacement), c.case_sensitive));
    EXPECT_EQ(Str(s), c.expected);
  }
}

struct ReplaceCutCase {
  std::string name;
  std::string s;
  std::string find;
  std::string replacement;
  std::string expected;
  // The expected result of ReplaceAll: false once bytes were lost, even if each match was
  // replaced.
  bool fits;
};

// Each replacement is cut to 255 before the search goes on. In the row with 40 "z" the first one
// makes 258 bytes and costs 3 of them; the second starts with 37 and leaves room for 23. In the
// last row the first replacement pushes the second match past the limit, so it is gone before it
// can be found.
TEST(ReplaceAllTest, CutsAt255AndSaysSo) {
  const std::vector<ReplaceCutCase> cases = {
      {"grows to exactly 255", Repeat('x', 250) + "%a", "%a", "12345", Repeat('x', 250) + "12345",
       true},
      {"same length at 255", Repeat('x', 253) + "%a", "%a", "ab", Repeat('x', 253) + "ab", true},
      {"one byte over", Repeat('x', 250) + "%a", "%a", "123456", Repeat('x', 250) + "12345", false},
      {"replacement itself cut", Repeat('x', 254) + "%", "%", "abc", Repeat('x', 254) + "a", false},
      {"cut replacement holds the find", Repeat('x', 253) + "%a", "%a", "%a%a",
       Repeat('x', 253) + "%a", false},
      {"tail cut, later match still replaced", "%a" + Repeat('y', 200) + "%a" + Repeat('z', 40),
       "%a", "0123456789ABCDEF",
       "0123456789ABCDEF" + Repeat('y', 200) + "0123456789ABCDEF" + Repeat('z', 23), false},
      {"later match pushed out by the cut", "%a" + Repeat('y', 236) + "%a", "%A",
       "0123456789ABCDEFGHIJ", "0123456789ABCDEFGHIJ" + Repeat('y', 235), false},
  };
  for (const ReplaceCutCase& c : cases) {
    SCOPED_TRACE(c.name);
    ShortStr s = Short(c.s);
    EXPECT_EQ(ReplaceAll(s, Short(c.find), Short(c.replacement), false), c.fits);
    EXPECT_EQ(Str(s), c.expected);
  }
}

// --- Expanding in full ------------------------------------------------------------------------

TEST(ExpandInFullTest, JudgesOnlyTheFinalLength) {
  const std::string f240(240, 'f');
  // 10 + 20 * 10 = 210 bytes, so the text itself fits and only its expansion passes the limit.
  const std::string many_echo = [] {
    std::string s = "@FileName@";
    for (int i = 0; i < 20; ++i) s += "@FileEcho@";
    return s;
  }();
  struct Case {
    const char* name;
    std::string text;
    std::string filename;
    std::string echo;
    // Longest final text allowed, in bytes; what the text measures between rows does not count.
    int limit;
    bool fits;
    std::string result;
  };
  // The rows at the edge: 245 + 1 + 9 is exactly 255 and fits, while 240 + 20 blanks is 260 and
  // does not. `result` stays empty where the text does not fit, because the check then compares
  // with the input.
  const Case kCases[] = {
      {"nothing to replace", "post x", "a", "E", 255, true, "post x"},
      {"every row in order, any case", "@filename@ @FILEECHO@", "a.zip", "NEW", 255, true,
       "a.zip NEW"},
      {"too long in the end", "@FileName@" + std::string(20, ' '), f240, "E", 255, false, ""},
      {"exactly the limit", "@FileName@ @FileEcho@", std::string(245, 'f'), "123456789", 255, true,
       std::string(245, 'f') + " 123456789"},
      // The first row makes 440 and 400 bytes; the second shrinks each 10 bytes to 1.
      {"long on the way, 260 bytes at the end", many_echo, f240, "E", 255, false, ""},
      {"long on the way, 220 bytes at the end", many_echo, std::string(200, 'f'), "E", 255, true,
       std::string(200, 'f') + std::string(20, 'E')},
      {"inserted text is searched by the later rows", "@FileName@", "x@FileEcho@y", "E", 255, true,
       "xEy"},
      {"a lower limit", "@FileName@", "abcdef", "E", 5, false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The order of the rows matters: what the first inserts is searched by the second, so a
    // filename holding @FileEcho@ is expanded too.
    const MacroReplacement rows[] = {{"@FileName@", Short(c.filename)},
                                     {"@FileEcho@", Short(c.echo)}};
    ShortStr s = Short(c.text);
    // The 2 is the number of rows and must follow the array above.
    EXPECT_EQ(ExpandInFull(s, rows, 2, c.limit), c.fits);
    EXPECT_EQ(Str(s), c.fits ? c.result : c.text);  // left alone when it does not fit
  }
}

// As long as no step passes 255 bytes, expanding by rows must equal calling ReplaceAll once per
// row in the same order, ignoring case.
TEST(ExpandInFullTest, MatchesReplaceAllWhereThatFits) {
  // The texts have macros side by side, one left unfinished at the end, and spare @ signs around
  // one. "@@a@@" becomes "@<@b@>@" after the first row and "@<B>@" after the second.
  const std::string texts[] = {"@a@@A@x@a", "cd @A@ @a@@a@", "@@a@@", ""};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    ShortStr by_rows = Short(text);
    const MacroReplacement rows[] = {{"@a@", "<@b@>"}, {"@b@", "B"}};
    // Has to hold before comparing: a failed expansion leaves the text as it was, and the
    // comparison below would then say nothing about the replacing.
    ASSERT_TRUE(ExpandInFull(by_rows, rows, 2, 255));
    ShortStr by_replace = Short(text);
    ReplaceAll(by_replace, "@a@", "<@b@>", false);
    ReplaceAll(by_replace, "@b@", "B", false);
    EXPECT_EQ(Str(by_rows), Str(by_replace));
  }
}

}  // namespace
}  // namespace hatchlet
