// The quoting rules of each style of command interpreter: which bytes of a value that a macro put
// into a command the interpreter takes for more than text, where the command's own quotes and
// escapes stand around them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "test_text.h"

namespace hatchlet {
namespace {

struct QuotingCase {
  QuotingStyle style;
  // The command; the bytes between { and } came from the macro.
  std::string marked;
  int unsafe_at;  // 1-based position in the command without the braces; 0 for none
  QuoteContext context = QuoteContext::kUnquoted;
};

// A command written with the macro's bytes between { and }: the command, and each byte's mark.
struct MarkedCommand {
  explicit MarkedCommand(const std::string& marked) {
    uint8_t mark = 0;
    for (char ch : marked) {
      if (ch == '{' || ch == '}') {
        mark = ch == '{' ? 1 : 0;
        continue;
      }
      command += ch;
      origin.push_back(mark);
    }
  }
  std::string command;
  std::vector<uint8_t> origin;
};

int Judge(const QuotingCase& c, QuoteContext& context) {
  MarkedCommand m(c.marked);
  return FirstUnsafeByte(c.style, Short(m.command), m.origin.data(), 1, context);
}

TEST(InterpreterQuotingTest, EachStyleJudgesTheBytesItsQuotesDoNotHold) {
  const QuotingStyle sh = QuotingStyle::kPosixShell;
  const QuotingStyle cmd = QuotingStyle::kWindowsCmd;
  const QuotingStyle dos = QuotingStyle::kDosCommand;
  const QuoteContext single = QuoteContext::kSingleQuotes;
  const QuoteContext dquote = QuoteContext::kDoubleQuotes;
  const std::vector<QuotingCase> cases = {
      // sh: unquoted, every blank and metacharacter splits or acts.
      {sh, "post {plain-word_1.zip}", 0},
      {sh, "post {two words}", 9},
      {sh, "post {a&b}", 7},
      {sh, "post {*.zip}", 6},
      {sh, "post {~user}", 6},
      {sh, "post {100%}", 9},
      {sh, "post {x=1}", 7},
      // Single quotes hold anything but a single quote.
      {sh, "post '{a & $b `c` \"d\"}'", 0},
      {sh, "post '{it's}'", 9, single},
      // Double quotes hold blanks and & but not $ ` \ ".
      {sh, "post \"{a & b; c}\"", 0},
      {sh, "post \"{$HOME}\"", 7, dquote},
      {sh, "post \"{say \"hi\"}\"", 11, dquote},
      {sh, "post \"{back\\slash}\"", 11, dquote},
      // The command's own escape makes the next byte text; only that one.
      {sh, "post \\{ x}", 0},
      {sh, "post \\{  x}", 8},
      // A quote from the value is itself unsafe: it changes how everything after it reads.
      {sh, "post {it's x}", 8},
      // A quote that the command closes before the macro leaves it unquoted.
      {sh, "post 'a'{b c}", 10},
      {sh, "post \"a\"{b c}", 10},
      // cmd: quotes hold blanks and redirections, never % & or a quote.
      {cmd, "post {two words}", 9},
      {cmd, "post \"{two words | more <x> ^y}\"", 0},
      {cmd, "post \"{100%}\"", 10, dquote},
      {cmd, "post \"{a & b}\"", 9, dquote},
      {cmd, "post \"{say \"hi\"}\"", 11, dquote},
      {cmd, "post {a^b}", 7},
      {cmd, "post {a|b}", 7},
      {cmd, "post {it's}", 0},
      {cmd, "post {$HOME}", 0},
      // ^ escapes outside quotes, but % is expanded before escapes are read.
      {cmd, "post ^{&}", 0},
      {cmd, "post ^{%}", 7},
      // COMMAND.COM honours no quotes.
      {dos, "post \"{two words}\"", 10},
      {dos, "post {a|b}", 7},
      {dos, "post {100%&$}", 0},
  };
  for (const QuotingCase& c : cases) {
    SCOPED_TRACE(c.marked);
    QuoteContext context = QuoteContext::kUnquoted;
    EXPECT_EQ(Judge(c, context), c.unsafe_at);
    if (c.unsafe_at != 0) {
      EXPECT_EQ(context, c.context);
    }
  }
}

TEST(InterpreterQuotingTest, OnlyTheMarkedBytesAreJudged) {
  // The command's own metacharacters are its writer's business.
  const uint8_t origin[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2};
  QuoteContext context = QuoteContext::kUnquoted;
  ShortStr command("a | b && c d");
  EXPECT_EQ(FirstUnsafeByte(QuotingStyle::kPosixShell, command, origin, 1, context), 0);
  EXPECT_EQ(FirstUnsafeByte(QuotingStyle::kPosixShell, command, origin, 2, context), 11);
}

// Only a "|" that the interpreter reads as joining two commands makes a pipeline, whose exit code
// is its last command's.
TEST(InterpreterQuotingTest, PipeBarIsFoundOnlyWhereTheInterpreterReadsAPipeline) {
  const QuotingStyle sh = QuotingStyle::kPosixShell;
  const QuotingStyle cmd = QuotingStyle::kWindowsCmd;
  const QuotingStyle dos = QuotingStyle::kDosCommand;
  const struct {
    QuotingStyle style;
    std::string marked;  // the bytes between { and } came from a macro
    int bar_at;          // 1-based, in the command without the braces; 0 for none
  } cases[] = {
      {sh, "post a.zip | tee -a log", 12},
      {sh, "post|cat", 5},
      {sh, "post a && b | c", 13},
      {sh, "post a |& cat", 8},
      {sh, "post a || echo failed", 0},
      {sh, "post a || b | c", 13},
      {sh, "post 'a | b'", 0},
      {sh, "post \"a | b\"", 0},
      {sh, "post a\\| b", 0},
      {sh, "post a >| log", 0},
      {sh, "post a # no | pipe", 0},
      {sh, "post a#b | c", 10},
      {sh, "post {a | b}", 0},
      {sh, "post {'}a | b{'}", 0},
      {sh, "post {x} | c", 8},
      {sh, "post $(a | b)", 10},
      {cmd, "post a | more", 8},
      {cmd, "post \"a | b\"", 0},
      {cmd, "post a ^| b", 0},
      {cmd, "post a || b", 0},
      {cmd, "post a # | b", 10},
      {cmd, "post {a | b}", 0},
      {dos, "post a | more", 8},
      {dos, "post \"a | b\"", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marked);
    MarkedCommand m(c.marked);
    EXPECT_EQ(FirstPipeBar(c.style, Short(m.command), m.origin.data()), c.bar_at);
  }
}

// cmd.exe's /c takes the first and the last quote away from a command that begins with a quote
// (after blanks) and holds more than two; with two it keeps them around a program's name.
TEST(InterpreterQuotingTest, SlashCStripsTheOuterQuotesOfACommandThatBeginsWithOneOfMany) {
  const struct {
    const char* command;
    bool stripped;
  } cases[] = {
      {"\"C:\\Program Files\\Tic\\tic.exe\" hatch \"@Description@\"", true},
      {"\"C:\\Program Files\\Tic\\tic.exe\" \"a b\" c", true},
      {"  \"tic.exe\" \"a\" b", true},
      {"\"tic\" \"a b\"", true},
      {"\"C:\\Program Files\\Tic\\tic.exe\" hatch", false},
      {"call \"C:\\Program Files\\Tic\\tic.exe\" hatch \"x\"", false},
      {"tic.exe \"a\" \"b\" \"c\"", false},
      {"\"a\"\"", true},
      {"\"", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(SlashCStripsOuterQuotes(Short(c.command)), c.stripped);
  }
}

}  // namespace
}  // namespace hatchlet
