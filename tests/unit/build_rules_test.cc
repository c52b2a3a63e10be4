// The text rules of every build in one place: each build has the path rules and the command-line
// rules of its system, picked as a style, and the tables below say what each style makes of a
// path, a name or a command line. Every build's unit tests run them, so the rules of all four
// builds are checked on the host; the build under test also checks its own DirectoryPart,
// NamePart and FullPath against the rows that its system answers alike whatever the current
// directory.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/rules/command_line.h"
#include "platform/rules/path_rules.h"
#include "test_text.h"

namespace hatchlet {
namespace {

// Pairs a build's tag with the two styles its system uses. The tables below test the styles
// directly, whichever build is running. These rows are what tie a style to a build, and the first
// test compares them with what the backend reports.
struct Build {
  const char* tag;
  PathStyle paths;
  CommandLineStyle command_line;
};

// W32 and OS2 share both styles. DPMI shares their path rules but splits its command line in
// another way, so the two styles of a row vary independently. A tag has to equal what BuildTag()
// gives, and the first row that matches wins.
constexpr Build kBuilds[] = {
    {"LNX", PathStyle::kPosixHost, CommandLineStyle::kArgumentVector},
    {"W32", PathStyle::kDrive, CommandLineStyle::kQuotedArguments},
    {"OS2", PathStyle::kDrive, CommandLineStyle::kQuotedArguments},
    {"DPMI", PathStyle::kDrive, CommandLineStyle::kBlankWords},
};

// Gives a pointer into kBuilds, valid for the whole run, or null when no row carries the tag.
// Callers must check for null before they read the row.
const Build* BuildUnderTest() {
  // The reference matters: the address of a loop copy would dangle after the return.
  for (const Build& build : kBuilds) {
    if (BuildTag() == build.tag) return &build;
  }
  return nullptr;
}

// Whether the build under test is one of the tags in `tags`, a list separated by blanks.
bool UnderTestIsOneOf(const std::string& tags) {
  std::string tag = Str(BuildTag());
  // A hit counts only as a whole word, with a blank or an end of the list on both sides. For "OS2"
  // in "W32 OS2 DPMI" the hit is at 4, tags[3] is a blank and so is tags[7], so the answer is
  // true. A tag found inside a longer word is passed over and the search goes on behind it.
  for (size_t at = 0; (at = tags.find(tag, at)) != std::string::npos; at += tag.size()) {
    size_t end = at + tag.size();
    if ((at == 0 || tags[at - 1] == ' ') && (end == tags.size() || tags[end] == ' ')) return true;
  }
  // An empty list ends here at once, so a row with no systems is never checked against the build's
  // own functions.
  return false;
}

TEST(BuildRulesTest, TheBuildUnderTestHasTheRulesOfItsSystem) {
  const Build* build = BuildUnderTest();
  // Has to be an ASSERT: it leaves the test before the lines below read through a null pointer.
  ASSERT_NE(build, nullptr) << "no rules for " << Str(BuildTag());
  EXPECT_EQ(backend::BuildPathStyle(), build->paths);
  EXPECT_EQ(backend::kTraits.command_line, build->command_line);
}

// --- Directory and name -----------------------------------------------------------------------

TEST(BuildRulesTest, PathsSplitAtTheLastSeparatorOfTheirStyle) {
  // The directory part in each style; the name is what follows it.
  struct Row {
    std::string path;
    std::string host;
    std::string drive;
  };
  // The two columns differ only where a "/" stands behind the last backslash or colon, or stands
  // alone. "a/b:c/d" splits behind its last "/" on the host, giving "a/b:c/", but behind the colon
  // in the drive style, giving "a/b:".
  const Row kRows[] = {
      {"NAME.FLG", "", ""},
      {"", "", ""},
      {"D:\\A\\B.TXT", "D:\\A\\", "D:\\A\\"},
      {"C:NAME", "C:", "C:"},
      {"A:\\X\\", "A:\\X\\", "A:\\X\\"},
      {"\\\\server\\share\\f", "\\\\server\\share\\", "\\\\server\\share\\"},
      {"dir/sub\\name", "dir/sub\\", "dir/sub\\"},
      {"a\\b/c:d.e", "a\\b/c:", "a\\b/c:"},
      // A "/" splits only on the host.
      {"/var/spool/flag.bsy", "/var/spool/", ""},
      {"dir\\sub/name", "dir\\sub/", "dir\\"},
      {"a/b:c/d", "a/b:c/", "a/b:"},
      {"a//b", "a//", ""},
      {"name.ext.", "", ""},
      {std::string(255, 'n'), "", ""},
      {std::string(254, 'd') + "/", std::string(254, 'd') + "/", ""},
      {std::string(254, 'd') + "\\", std::string(254, 'd') + "\\", std::string(254, 'd') + "\\"},
  };
  const PathStyle under_test = backend::BuildPathStyle();
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.path);
    ShortStr path = Short(row.path);
    for (auto [style, directory] :
         {std::pair{PathStyle::kPosixHost, row.host}, std::pair{PathStyle::kDrive, row.drive}}) {
      SCOPED_TRACE(style == PathStyle::kPosixHost ? "host" : "drive");
      // Each directory in the table must be a leading part of its path, since the expected name is
      // simply the rest: "C:NAME" less the two bytes of "C:" leaves "NAME". Directory and name
      // together therefore always give the path back, separators included.
      std::string name = row.path.substr(directory.size());
      EXPECT_EQ(Str(DirectoryPartIn(style, path)), directory);
      EXPECT_EQ(Str(NamePartIn(style, path)), name);
      // DirectoryPart and NamePart take no style, so they can be compared only in the pass whose
      // style is the build's own.
      if (style == under_test) {
        EXPECT_EQ(Str(DirectoryPart(path)), directory);
        EXPECT_EQ(Str(NamePart(path)), name);
      }
    }
  }
}

// --- Full paths -------------------------------------------------------------------------------

std::string FullByText(PathStyle style, const std::string& current, const std::string& name) {
  char out[1024];
  size_t length = 0;
  // A failure becomes a text that no row expects, so it shows up as an ordinary mismatch with the
  // row's name in the trace.
  if (!FullPathByText(style, current.c_str(), name.data(), name.size(), out, sizeof out, length)) {
    return "<does not fit>";
  }
  // The length leaves out the closing NUL, which must still be there for callers that use the
  // buffer as a C string.
  EXPECT_EQ(out[length], '\0');
  return std::string(out, length);
}

TEST(BuildRulesTest, FullPathsResolveDotsByText) {
  struct Row {
    PathStyle style;
    std::string name;
    std::string full;
    // The builds whose own FullPath gives `full` whatever the current directory.
    std::string systems;
  };
  constexpr auto kHost = PathStyle::kPosixHost;
  constexpr auto kDrive = PathStyle::kDrive;
  // The order is fixed by the index chosen in the loop below: host first, drive second. Both
  // directories are two levels deep, so a name with three ".." climbs one step beyond the root and
  // must stay there: "../../../x" gives "/x" and "..\..\..\x" gives "Z:\x".
  const char* const kCurrent[] = {"/home/u", "Z:\\DIR\\SUB"};
  // The styles part ways on a trailing separator: the host keeps it, so "/a/b/../" gives "/a/"
  // while "/a/b/.." gives "/a", and the drive style drops it except at the root. "Z:x" and "z:x"
  // both continue from the current directory, because drive letters match in either case and the
  // result takes the current directory's spelling.
  const Row kRows[] = {
      {kHost, "", "/home/u", ""},
      {kHost, ".", "/home/u", ""},
      {kHost, "flag.bsy", "/home/u/flag.bsy", ""},
      {kHost, "a/./b", "/home/u/a/b", ""},
      {kHost, "a/../b", "/home/u/b", ""},
      {kHost, "../../../x", "/x", ""},
      {kHost, "a//b///c", "/home/u/a/b/c", ""},
      {kHost, "sub/", "/home/u/sub/", ""},
      // Only whole "." and ".." components are special; "\" and ":" are bytes of host names.
      {kHost, "..a/.b/c..", "/home/u/..a/.b/c..", ""},
      {kHost, "a\\..\\b", "/home/u/a\\..\\b", ""},
      {kHost, "C:x", "/home/u/C:x", ""},
      {kHost, "/", "/", "LNX"},
      {kHost, "//x///y", "/x/y", "LNX"},
      {kHost, "/etc/../usr//lib/./x", "/usr/lib/x", "LNX"},
      {kHost, "/..", "/", "LNX"},
      {kHost, "/a/b/..", "/a", "LNX"},
      {kHost, "/a/b/../", "/a/", "LNX"},
      {kDrive, "", "Z:\\DIR\\SUB", ""},
      {kDrive, ".", "Z:\\DIR\\SUB", ""},
      {kDrive, "File.Txt", "Z:\\DIR\\SUB\\File.Txt", ""},
      {kDrive, "..\\x", "Z:\\DIR\\x", ""},
      {kDrive, "..\\..\\..\\x", "Z:\\x", ""},
      {kDrive, "a/b\\\\c", "Z:\\DIR\\SUB\\a\\b\\c", ""},
      {kDrive, "Z:x", "Z:\\DIR\\SUB\\x", ""},
      {kDrive, "z:x", "Z:\\DIR\\SUB\\x", ""},
      {kDrive, "\\", "Z:\\", ""},
      {kDrive, "/x/./y", "Z:\\x\\y", ""},
      {kDrive, "Z:\\A\\..\\B", "Z:\\B", "W32 OS2 DPMI"},
      {kDrive, "Z:/ONE//TWO/.", "Z:\\ONE\\TWO", "W32 OS2 DPMI"},
      {kDrive, "Z:\\..\\..", "Z:\\", "W32 OS2 DPMI"},
      {kDrive, "Z:\\One\\..\\Two.Txt", "Z:\\Two.Txt", "W32 OS2"},  // DPMI shows it in capitals
      // Windows keeps a trailing backslash; the stand-ins' systems drop it.
      {kDrive, "Z:\\A\\", "Z:\\A", "OS2 DPMI"},
      // The text cannot tell another drive's current directory: its root stands in.
      {kDrive, "C:\\x\\..\\y", "C:\\y", "W32"},
      {kDrive, "C:x", "C:\\x", ""},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const char* current = kCurrent[row.style == kHost ? 0 : 1];
    EXPECT_EQ(FullByText(row.style, current, row.name), row.full);
    // FullPath is given no current directory, so a row may name a system only if its result does
    // not depend on one. "\" has none for that reason: its drive comes from the current directory.
    if (UnderTestIsOneOf(row.systems)) {
      EXPECT_EQ(Str(FullPath(Short(row.name))), row.full);
    }
  }
}

TEST(BuildRulesTest, OnlyRelativeNamesNeedTheCurrentDirectory) {
  struct Row {
    PathStyle style;
    const char* name;
    // False does not mean that the current directory's text goes unused. "\a" needs no directory,
    // yet its drive letter still comes from that text, as the "\" row of the test above shows.
    // "C:a" is true because a drive without a root separator is still relative, and "\a" is true
    // on the host, where a backslash is a byte of the name.
    bool needs;
  } rows[] = {
      {PathStyle::kPosixHost, "", true},    {PathStyle::kPosixHost, "a/b", true},
      {PathStyle::kPosixHost, "\\a", true}, {PathStyle::kPosixHost, "/a", false},
      {PathStyle::kDrive, "", true},        {PathStyle::kDrive, "a\\b", true},
      {PathStyle::kDrive, "C:", true},      {PathStyle::kDrive, "C:a", true},
      {PathStyle::kDrive, "\\a", false},    {PathStyle::kDrive, "/a", false},
      {PathStyle::kDrive, "C:\\a", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(NeedsCurrentDirectory(row.style, row.name, std::strlen(row.name)), row.needs)
        << row.name;
  }
}

// The caller's room bounds the path; for a rooted name the current directory gives the root
// alone.
TEST(BuildRulesTest, AFullPathThatOutgrowsItsRoomIsNoPath) {
  struct Row {
    PathStyle style;
    const char* current;
    const char* name;
    const char* full;
  } rows[] = {
      {PathStyle::kPosixHost, "/home/u", "a/b", "/home/u/a/b"},
      {PathStyle::kPosixHost, "/", "//de/", "/de/"},
      {PathStyle::kDrive, "Z:\\DIR", "a\\b", "Z:\\DIR\\a\\b"},
      {PathStyle::kDrive, "Z:", "\\de\\", "Z:\\de"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The exact fit, with one byte for the NUL: "/home/u/a/b" has 11 bytes, so 12 must do and 11
    // must fail. The result alone counts, not the way to it: "//de/" is itself 5 bytes and has to
    // resolve in a room of 5, and "\de\" gets no spare byte for the backslash that is dropped.
    size_t room = std::strlen(row.full) + 1;
    char out[64];
    // A value no row can produce, so a call that leaves the length alone is noticed.
    size_t length = 99;
    // Has to stop the test on failure: with the length still 99, the next check would read beyond
    // the 64 bytes of the buffer.
    ASSERT_TRUE(
        FullPathByText(row.style, row.current, row.name, std::strlen(row.name), out, room, length));
    EXPECT_EQ(std::string(out, length), row.full);
    EXPECT_FALSE(FullPathByText(row.style, row.current, row.name, std::strlen(row.name), out,
                                room - 1, length));
    // The call before left the length of the full path here, so zero proves that a failing call
    // resets it.
    EXPECT_EQ(length, 0u);
  }
}

// --- Command lines ----------------------------------------------------------------------------

struct Item {
  std::string text;
  // True by default, so that rows spell it out only for an item that was cut.
  bool fits = true;
};

// Checks every item of the line, and that none follows the last.
void ExpectItems(const CommandLine& line, const std::vector<Item>& items) {
  // The count comes first because the texts alone cannot tell an empty item from a missing one:
  // both read as "". A mismatch leaves only this function, and the caller goes on with its next
  // row.
  ASSERT_EQ(CountItems(line), static_cast<int>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    // Items are numbered from 1, so items[0] is compared with item 1.
    int index = static_cast<int>(i) + 1;
    EXPECT_EQ(Str(ItemAt(line, index)), items[i].text) << "item " << index;
    EXPECT_EQ(ItemFitsAt(line, index), items[i].fits) << "item " << index;
  }
  int past = static_cast<int>(items.size()) + 1;
  EXPECT_EQ(Str(ItemAt(line, past)), "");
  // An item that is not there counts as fitting, so a false answer always means that a real item
  // was cut.
  EXPECT_TRUE(ItemFitsAt(line, past));
  EXPECT_EQ(Str(ItemAt(line, 0)), "");
  EXPECT_EQ(Str(ItemAt(line, -1)), "");
}

// Hands over the address and size of the text, so the string passed in must outlive the use of the
// line; a temporary would not. The explicit size lets a NUL inside the text reach the rules, which
// the NUL rows of both tables depend on.
CommandLine InOnePiece(CommandLineStyle style, const std::string& text) {
  return CommandLine{style, nullptr, text.data(), text.size()};
}

// Windows hands its program's name over as the first item; the OS/2 tail has none.
TEST(BuildRulesTest, QuotedArgumentsOfWindowsAndOs2) {
  struct Row {
    const char* what;
    std::string line;
    std::vector<Item> items;
  };
  // Empty quotes make no item of their own, but a lone quote at the very end makes an empty one.
  // An item is cut at 255 bytes and the rest of it skipped, so the next item is still found: 200
  // "b", a blank and 54 of the 200 "c" make 255. The control character row is written in pieces
  // because "\x01a" in one literal would be read as the single byte 0x1a.
  const Row kRows[] = {
      {"one item", "hatchlet.exe", {{"hatchlet.exe"}}},
      {"trailing blanks make no item", "hatchlet.exe   \t ", {{"hatchlet.exe"}}},
      {"runs of blanks and tabs separate", "  p  a\t\tb   c", {{"p"}, {"a"}, {"b"}, {"c"}}},
      {"control characters separate",
       "p\x01"
       "a\x1f"
       "b\r\nc",
       {{"p"}, {"a"}, {"b"}, {"c"}}},
      {"bytes above 127 are letters", "p \xa0\xe4\xff x", {{"p"}, {"\xa0\xe4\xff"}, {"x"}}},
      {"quoted program name", "\"C:\\My Dir\\h.exe\" a.cfg", {{"C:\\My Dir\\h.exe"}, {"a.cfg"}}},
      {"quoted stretch joins its item", "p ab\"c d\"ef g", {{"p"}, {"abc def"}, {"g"}}},
      {"empty quotes after text dropped", "p a\"\" b", {{"p"}, {"a"}, {"b"}}},
      {"unclosed quote runs to the end", "p \"a b  c", {{"p"}, {"a b  c"}}},
      {"empty quotes alone make no item", "p \"\" a \"\"", {{"p"}, {"a"}}},
      {"repeated empty quotes skipped", "p \"\"\"\" a", {{"p"}, {"a"}}},
      {"empty quotes then quoted text", "p \"\"\"x y\"", {{"p"}, {"x y"}}},
      {"empty quotes glue to following text", "p \"\"a", {{"p"}, {"a"}}},
      {"lone quote at the end is an empty item", "p a \"", {{"p"}, {"a"}, {""}}},
      {"backslashes are ordinary", "p C:\\x\\ \\\"y", {{"p"}, {"C:\\x\\"}, {"\\y"}}},
      {"a NUL ends the line", std::string("p a\0b c", 7), {{"p"}, {"a"}}},
      {"a CR separates", "a\rb", {{"a"}, {"b"}}},
      {"long item cut, next kept",
       "p " + std::string(300, 'a') + " z",
       {{"p"}, {std::string(255, 'a'), false}, {"z"}}},
      {"long quoted item cut",
       "p \"" + std::string(200, 'b') + " " + std::string(200, 'c') + "\" z",
       {{"p"}, {std::string(200, 'b') + " " + std::string(54, 'c'), false}, {"z"}}},
      {"255 bytes fit", std::string(255, 'f'), {{std::string(255, 'f')}}},
      {"empty line", "", {}},
      {"blanks alone", "   ", {}},
      // The driver tells options from configs: to the line they are items like any other.
      {"options are items",
       "hatchlet.exe -k --catch-up -- \"-a b.cfg\" /?",
       {{"hatchlet.exe"}, {"-k"}, {"--catch-up"}, {"--"}, {"-a b.cfg"}, {"/?"}}},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    ExpectItems(InOnePiece(CommandLineStyle::kQuotedArguments, row.line), row.items);
  }
}

TEST(BuildRulesTest, BlankWordsOfADosCommandTail) {
  struct Row {
    const char* what;
    std::string tail;
    std::vector<Item> items;
  };
  // The differences from the quoted style are that quotes do not group, a CR ends the line instead
  // of separating, and a NUL belongs to its word. Only the first 127 bytes count: after 120
  // blanks, 7 of the 20 "w" are left. That cut shortens the tail, not the item, so the word is
  // still reported as fitting.
  const Row kRows[] = {
      {"every blank separates", " a  \"b  c\"\td", {{"a"}, {"\"b"}, {"c\""}, {"d"}}},
      {"quotes are ordinary", "\"\" \"x\"y", {{"\"\""}, {"\"x\"y"}}},
      {"a CR ends the tail", "a b\rc d", {{"a"}, {"b"}}},
      {"a NUL is a byte of its word", std::string("a\0b c", 5), {{std::string("a\0b", 3)}, {"c"}}},
      {"bytes above 127 are letters", "\xa0\xe4 \xff", {{"\xa0\xe4"}, {"\xff"}}},
      {"127 bytes are the tail", std::string(127, 'x') + "yz", {{std::string(127, 'x')}}},
      {"a word at the 127th byte is cut there",
       std::string(120, ' ') + std::string(20, 'w'),
       {{std::string(7, 'w')}}},
      {"empty tail", "", {}},
      {"a CR alone", "\r", {}},
      {"options are words",
       " -k --catch-up -- -a.cfg",
       {{"-k"}, {"--catch-up"}, {"--"}, {"-a.cfg"}}},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    ExpectItems(InOnePiece(CommandLineStyle::kBlankWords, row.tail), row.items);
  }
}

TEST(BuildRulesTest, TheHostsArgumentsComeApart) {
  // Nothing is split or unquoted here, so a blank, a quote and even an empty argument come through
  // as they are. 255 bytes are the most that fit; the 256th is cut and reported.
  std::vector<std::string> arguments = {
      "a b", "", "\"q\"", "\xe4", std::string(255, 'f'), std::string(256, 'c')};
  std::vector<const char*> vector;
  // The pointers lead into the strings of the list above, which must not change from here on. For
  // this style the size in the line counts pointers, not bytes.
  for (const std::string& argument : arguments) vector.push_back(argument.c_str());
  ExpectItems(CommandLine{CommandLineStyle::kArgumentVector, vector.data(), nullptr, vector.size()},
              {{"a b"},
               {""},
               {"\"q\""},
               {"\xe4"},
               {std::string(255, 'f')},
               {std::string(255, 'c'), false}});
}

TEST(BuildRulesTest, NoLineHasNoItems) {
  for (CommandLineStyle style : {CommandLineStyle::kQuotedArguments, CommandLineStyle::kBlankWords,
                                 CommandLineStyle::kArgumentVector}) {
    // With null pointers and a size of zero, no style may read through either pointer, and asking
    // for item 1 must still give an empty text.
    ExpectItems(CommandLine{style, nullptr, nullptr, 0}, {});
  }
}

TEST(BuildRulesTest, ItemsAreCountedPast255) {
  std::string line = "p";
  for (int i = 0; i < 300; ++i) line += " a" + std::to_string(i);
  CommandLine quoted = InOnePiece(CommandLineStyle::kQuotedArguments, line);
  // Items are counted beyond the 255 that limits their length: "p" and 300 words make 301. Since
  // "p" is item 1 and "a0" item 2, item 301 is "a299".
  EXPECT_EQ(CountItems(quoted), 301);
  EXPECT_EQ(Str(ItemAt(quoted, 301)), "a299");
}

}  // namespace
}  // namespace hatchlet
