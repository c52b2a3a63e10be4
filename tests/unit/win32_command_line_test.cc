/*
 * Checks how a raw command line is split into a program name and arguments, using plain strings
 * and no files or processes. Item 0 is the program name, and the argument count leaves it out, so
 * the last valid index equals the count. Each table row is checked by count, then item by item,
 * then one index past the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/command_line.h"
#include "test_text.h"

namespace hatchlet::win32 {
namespace {

struct SplitCase {
  const char* name;
  std::string line;
  std::vector<std::string> items;  // the program name first
};

TEST(Win32CommandLineTest, SplitsIntoItems) {
  // Items are cut at 255 bytes and the rest is dropped, not carried into the next item. In the
  // last row 200 b's and a blank leave room for 54 of the 200 c's, and z still follows.
  const SplitCase cases[] = {
      {"program name only", "hatchlet.exe", {"hatchlet.exe"}},
      {"trailing blanks make no argument", "hatchlet.exe   \t ", {"hatchlet.exe"}},
      {"runs of blanks and tabs separate", "  p  a\t\tb   c", {"p", "a", "b", "c"}},
      {"control characters separate",
       "p\x01"
       "a\x1f"
       "b\r\nc",
       {"p", "a", "b", "c"}},
      {"bytes above 127 are letters", "p \xa0\xe4\xff x", {"p", "\xa0\xe4\xff", "x"}},
      {"quoted program name", "\"C:\\My Dir\\h.exe\" a.cfg", {"C:\\My Dir\\h.exe", "a.cfg"}},
      {"quoted stretch joins its argument", "p ab\"c d\"ef g", {"p", "abc def", "g"}},
      {"empty quotes after text dropped", "p a\"\" b", {"p", "a", "b"}},
      {"unclosed quote runs to the end", "p \"a b  c", {"p", "a b  c"}},
      {"empty quotes alone make no argument", "p \"\" a \"\"", {"p", "a"}},
      {"repeated empty quotes skipped", "p \"\"\"\" a", {"p", "a"}},
      {"empty quotes then quoted text", "p \"\"\"x y\"", {"p", "x y"}},
      {"empty quotes glue to following text", "p \"\"a", {"p", "a"}},
      {"lone quote at the end is an empty argument", "p a \"", {"p", "a", ""}},
      {"backslashes are ordinary", "p C:\\x\\ \\\"y", {"p", "C:\\x\\", "\\y"}},
      {"long argument cut, next kept",
       "p " + std::string(300, 'a') + " z",
       {"p", std::string(255, 'a'), "z"}},
      {"long quoted argument cut",
       "p \"" + std::string(200, 'b') + " " + std::string(200, 'c') + "\" z",
       {"p", std::string(200, 'b') + " " + std::string(54, 'c'), "z"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const char* line = c.line.c_str();
    // A wrong count ends the test here, before items are compared by index.
    ASSERT_EQ(CountArguments(line), static_cast<int>(c.items.size()) - 1);
    for (size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(Str(ArgumentAt(line, static_cast<int>(i))), c.items[i]) << "item " << i;
    }
    EXPECT_EQ(Str(ArgumentAt(line, static_cast<int>(c.items.size()))), "");
  }
}

TEST(Win32CommandLineTest, EmptyOrMissingLineHasNoItems) {
  // The cast gives the list one element type; a bare nullptr beside string literals would not
  // compile.
  for (const char* line : {"", "   ", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(CountArguments(line), 0);
    EXPECT_EQ(Str(ArgumentAt(line, 0)), "");
    EXPECT_EQ(Str(ArgumentAt(line, 1)), "");
  }
  EXPECT_EQ(Str(ArgumentAt("p a", -1)), "");
}

// A count kept in one byte would wrap to 44 here. The arguments run from a0 to a299 and the
// program name takes index 0, so index 300 holds a299.
TEST(Win32CommandLineTest, CountsPast255Arguments) {
  std::string line = "p";
  for (int i = 0; i < 300; ++i) line += " a" + std::to_string(i);
  EXPECT_EQ(CountArguments(line.c_str()), 300);
  EXPECT_EQ(Str(ArgumentAt(line.c_str(), 300)), "a299");
}

}  // namespace
}  // namespace hatchlet::win32
