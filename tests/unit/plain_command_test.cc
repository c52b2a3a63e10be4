// Which commands the host build starts without /bin/sh: those the shell would read as words
// alone, whose first word is no command of the shell's own, split as the shell splits them.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/rules/plain_command.h"
#include "test_text.h"

namespace hatchlet {
namespace {

std::vector<std::string> Words(const std::string& command) {
  char text[ShortStr::kCapacity + 1];
  char* words[kMaxPlainWords + 1];
  int count = SplitPlainCommand(Short(command), text, words);
  std::vector<std::string> split;
  for (int i = 0; i < count; ++i) split.push_back(words[i]);
  EXPECT_EQ(words[count], nullptr);
  return split;
}

TEST(PlainCommandTest, WordsAloneArePlain) {
  const char* const kPlain[] = {
      "/bin/true",
      "post-file --echo NEWFILES /var/spool/fido/files/nodelist.txt",
      "sh /var/spool/fido/post.sh a.zip",
      "  post\ta  b\t",
      "./post a,b:c@d+e.f_g-h/i",
      "\xE4\xE0\xEB \x80\x81\x88\xFF",    // code page 866 text, and dash's own marker bytes
      "post \x01\x02\x0B\x0C\r\x1B\x7F",  // control bytes are bytes of words
      "TRUE",                             // the shell's names are matched in their case
      "trueish x",
      "/bin/echo hello",  // a built-in's name with a directory is a program
      "./test",
      "sourced",
      "Exec /bin/true",
  };
  for (const char* command : kPlain) {
    SCOPED_TRACE(command);
    EXPECT_TRUE(IsPlainCommand(command));
  }
}

TEST(PlainCommandTest, EveryByteTheShellReadsKeepsTheShell) {
  const std::string kSpecial = "'\"\\$`;&|<>(){}*?[]^~#=!%\n";
  for (char c : kSpecial + std::string(1, '\0')) {
    SCOPED_TRACE(testing::Message() << "byte " << static_cast<int>(static_cast<uint8_t>(c)));
    for (const std::string& command :
         {std::string(1, c) + "post a", "post" + std::string(1, c) + " a",
          "post a" + std::string(1, c)}) {
      EXPECT_FALSE(IsPlainCommand(Short(command)));
    }
    EXPECT_TRUE(IsShellSpecialByte(static_cast<uint8_t>(c)));
  }
  for (int c = 1; c < 256; ++c) {
    if (kSpecial.find(static_cast<char>(c)) != std::string::npos) continue;
    EXPECT_FALSE(IsShellSpecialByte(static_cast<uint8_t>(c))) << c;
    if (c == ' ' || c == '\t') continue;
    EXPECT_TRUE(IsPlainCommand(Short("post " + std::string(1, static_cast<char>(c))))) << c;
  }
}

TEST(PlainCommandTest, TheShellsOwnFirstWordsKeepTheShell) {
  const char* const kShellOwn[] = {
      // Reserved words, in dash, bash and those POSIX lets a shell reserve.
      "if", "then", "else", "elif", "fi", "case", "esac", "for", "while", "until", "do", "done",
      "in", "function", "select", "time", "coproc", "namespace",
      // POSIX built-ins, special and regular.
      ".", ":", "break", "continue", "eval", "exec", "exit", "export", "readonly", "return", "set",
      "shift", "times", "trap", "unset", "alias", "bg", "cd", "command", "false", "fc", "fg",
      "getopts", "hash", "jobs", "kill", "newgrp", "pwd", "read", "true", "type", "ulimit", "umask",
      "unalias", "wait",
      // Built into dash and bash beside them.
      "echo", "printf", "test", "chdir", "local", "source", "declare", "typeset", "let", "builtin",
      "enable", "help", "history", "shopt", "mapfile", "readarray", "pushd", "popd", "dirs",
      "disown", "suspend", "logout", "caller", "bind", "compgen", "complete", "compopt"};
  for (const char* word : kShellOwn) {
    SCOPED_TRACE(word);
    EXPECT_FALSE(IsPlainCommand(word));
    EXPECT_FALSE(IsPlainCommand(Short(std::string(" \t") + word + " /bin/post a")));
    // Anywhere but first it is an argument.
    EXPECT_TRUE(IsPlainCommand(Short(std::string("/bin/post ") + word)));
  }
}

TEST(PlainCommandTest, NoWordIsNoProgram) {
  for (const char* command : {"", " ", "\t \t"}) EXPECT_FALSE(IsPlainCommand(command));
}

TEST(PlainCommandTest, SplitsAtRunsOfBlanksAndTabs) {
  EXPECT_EQ(Words("post"), (std::vector<std::string>{"post"}));
  EXPECT_EQ(Words("  post\t a\t\tb  "), (std::vector<std::string>{"post", "a", "b"}));
  EXPECT_EQ(Words("a\r \x01"), (std::vector<std::string>{"a\r", "\x01"}));
  EXPECT_EQ(Words("").size(), 0u);
  // The most words a command holds.
  std::string most = "a";
  while (most.size() + 2 <= ShortStr::kCapacity) most += " a";
  EXPECT_EQ(Words(most), std::vector<std::string>(kMaxPlainWords, "a"));
}

TEST(PlainCommandTest, APercentInPathLeavesTheSearchToTheShell) {
  EXPECT_TRUE(IsPlainSearchPath("/usr/local/bin:/usr/bin:/bin"));
  EXPECT_TRUE(IsPlainSearchPath(""));
  EXPECT_TRUE(IsPlainSearchPath(kShellDefaultPath));
  EXPECT_FALSE(IsPlainSearchPath("/usr/bin:/opt/fns%func"));
  EXPECT_FALSE(IsPlainSearchPath("%builtin:/bin"));
}

// The backend answers from the command and the PATH that the shell would read: the last entry.
TEST(PlainCommandTest, TheHostStartsPlainCommandsDirectly) {
  std::string saved = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  bool had_path = std::getenv("PATH") != nullptr;
  unsetenv("PATH");
  EXPECT_EQ(HowProcessorStarts("/bin/post a b"), ProcessorStart::kDirect);
  EXPECT_EQ(HowProcessorStarts("post \"a b\""), ProcessorStart::kInterpreter);
  EXPECT_EQ(HowProcessorStarts("true"), ProcessorStart::kInterpreter);
  setenv("PATH", "/usr/bin:/opt/fns%func", 1);
  EXPECT_EQ(HowProcessorStarts("/bin/post a b"), ProcessorStart::kInterpreter);
  setenv("PATH", "/usr/bin:/bin", 1);
  EXPECT_EQ(HowProcessorStarts("/bin/post a b"), ProcessorStart::kDirect);
  if (had_path) {
    setenv("PATH", saved.c_str(), 1);
  } else {
    unsetenv("PATH");
  }
}

}  // namespace
}  // namespace hatchlet
