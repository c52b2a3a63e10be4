// The rules of plain commands.
#include "platform/rules/plain_command.h"

#include <cstring>
#include <string_view>

namespace hatchlet {
namespace {

// Everything the shell reads in a command besides words: quoting, expansions, operators and
// redirections, grouping, patterns, "~", comments, assignments, "!", and the characters that
// other shells give a meaning ("^" an old pipe, "%" a job).
constexpr CharSet kShellSpecial{'\'', '"', '\\', '$', '`', ';', '&', '|', '<', '>', '(', ')',  '{',
                                '}',  '*', '?',  '[', ']', '^', '~', '#', '=', '!', '%', '\n', 0};

// The reserved words of POSIX shells and of bash (with those POSIX lets a shell reserve), and the
// built-in commands of POSIX, dash and bash: a first word among them is left to the shell.
constexpr std::string_view kShellOwnWords[] = {
    // Reserved words.
    "!", "[[", "]]", "{", "}", "case", "coproc", "do", "done", "elif", "else", "esac", "fi", "for",
    "function", "if", "in", "namespace", "select", "then", "time", "until", "while",
    // POSIX special built-ins.
    ".", ":", "break", "continue", "eval", "exec", "exit", "export", "readonly", "return", "set",
    "shift", "times", "trap", "unset",
    // POSIX regular built-ins, and those that shells build in as well.
    "[", "alias", "bg", "cd", "command", "echo", "false", "fc", "fg", "getopts", "hash", "jobs",
    "kill", "newgrp", "printf", "pwd", "read", "test", "true", "type", "ulimit", "umask", "unalias",
    "wait",
    // dash's own.
    "chdir", "local",
    // bash's own.
    "bind", "builtin", "caller", "compgen", "complete", "compopt", "declare", "dirs", "disown",
    "enable", "help", "history", "let", "logout", "mapfile", "popd", "pushd", "readarray", "shopt",
    "source", "suspend", "typeset"};

bool IsBlank(uint8_t c) { return WordDelims.Contains(c); }

}  // namespace

bool IsShellSpecialByte(uint8_t c) { return kShellSpecial.Contains(c); }

bool IsShellOwnWord(const char* word, size_t length) {
  for (std::string_view own : kShellOwnWords) {
    if (own.size() == length && std::memcmp(own.data(), word, length) == 0) return true;
  }
  return false;
}

bool IsPlainCommand(const ShortStr& command) {
  int first = 0;
  int first_end = 0;
  for (int i = 1; i <= command.Length(); ++i) {
    uint8_t c = command[i];
    if (IsShellSpecialByte(c)) return false;
    if (IsBlank(c)) {
      if (first != 0 && first_end == 0) first_end = i;
    } else if (first == 0) {
      first = i;
    }
  }
  if (first == 0) return false;
  if (first_end == 0) first_end = command.Length() + 1;
  return !IsShellOwnWord(reinterpret_cast<const char*>(command.Bytes()) + first - 1,
                         static_cast<size_t>(first_end - first));
}

bool IsPlainSearchPath(const char* path) { return std::strchr(path, '%') == nullptr; }

int SplitPlainCommand(const ShortStr& command, char* text, char** words) {
  int count = 0;
  bool in_word = false;
  for (int i = 1; i <= command.Length(); ++i) {
    char c = static_cast<char>(command[i]);
    if (IsBlank(command[i])) {
      text[i - 1] = '\0';
      in_word = false;
      continue;
    }
    text[i - 1] = c;
    if (!in_word) words[count++] = text + i - 1;
    in_word = true;
  }
  text[command.Length()] = '\0';
  words[count] = nullptr;
  return count;
}

}  // namespace hatchlet
