// What /bin/sh makes of a runstring, for a check that runs nothing: how a runstring names the
// job's values in the processor's environment, and the program it starts, looked for along PATH
// as the shell looks.
#include <errno.h>

#include <cstring>

#include "platform/linux/program_search.h"
#include "platform/platform.h"
#include "platform/rules/plain_command.h"

extern char** environ;

namespace hatchlet {
namespace {

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }
// Unlike strchr, never finds the NUL that ends the set.
bool IsOneOf(uint8_t c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }
bool EndsWord(uint8_t c) { return IsBlank(c) || IsOneOf(c, "|&;<>()\n"); }
bool IsNameByte(uint8_t c) {
  return c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Reads the word at `i` as the shell does, its quotes and escapes removed; false when there is
// none. `made_at_run_time` tells that the shell makes it only when it runs (a variable, a
// command's output, a pattern, a home directory).
bool ReadWord(const ShortStr& command, int& i, ShortStr& word, bool& made_at_run_time) {
  word = ShortStr();
  made_at_run_time = false;
  int n = command.Length();
  while (i <= n && IsBlank(command[i])) ++i;
  if (i <= n && command[i] == '~') made_at_run_time = true;
  while (i <= n && !EndsWord(command[i])) {
    uint8_t c = command[i++];
    if (c == '\'') {
      while (i <= n && command[i] != '\'') word.Append(command[i++]);
      ++i;
    } else if (c == '"') {
      while (i <= n && command[i] != '"') {
        if (command[i] == '$' || command[i] == '`') made_at_run_time = true;
        if (command[i] == '\\' && i < n && IsOneOf(command[i + 1], "$`\"\\")) ++i;
        word.Append(command[i++]);
      }
      ++i;
    } else if (c == '\\') {
      if (i <= n) word.Append(command[i++]);
    } else {
      if (IsOneOf(c, "$`*?[")) made_at_run_time = true;
      word.Append(c);
    }
  }
  return !word.Empty();
}

// NAME=value in front of a command sets a variable for it.
bool IsAssignment(const ShortStr& word) {
  int i = 1;
  while (i <= word.Length() && IsNameByte(word[i])) ++i;
  return i > 1 && i <= word.Length() && word[i] == '=' && !(word[1] >= '0' && word[1] <= '9');
}

// The reserved words and built-ins of the shells that /bin/sh may be: nothing is looked for.
bool IsShellOwn(const ShortStr& word) {
  return IsShellOwnWord(reinterpret_cast<const char*>(word.Bytes()),
                        static_cast<size_t>(word.Length()));
}

// kFound for an executable regular file, kNotExecutable for another entry, kNotFound for none.
ProgramSearch LookAt(const char* path) {
  int why = lnx::ExecutableFileError(path);
  if (why == 0) return ProgramSearch::kFound;
  return why == EACCES ? ProgramSearch::kNotExecutable : ProgramSearch::kNotFound;
}

// Along the PATH that the processor gets, which is this program's.
ProgramSearch SearchPath(const ShortStr& word, ShortStr& path) {
  char name[ShortStr::kCapacity + 1];
  std::memcpy(name, word.Bytes(), static_cast<size_t>(word.Length()));
  name[word.Length()] = '\0';
  const char* list = lnx::SearchPathIn(environ);
  ProgramSearch best = ProgramSearch::kNotFound;
  for (const char* entry = list != nullptr ? list : kShellDefaultPath; entry != nullptr;
       entry = lnx::NextSearchEntry(entry)) {
    char candidate[PATH_MAX];
    if (!lnx::SearchCandidate(entry, name, candidate)) continue;
    ProgramSearch found = LookAt(candidate);
    if (found != ProgramSearch::kNotFound && best != ProgramSearch::kFound) {
      best = found;
      // An empty entry's file is shown as the current directory's.
      path = std::strchr(candidate, '/') != nullptr ? ShortStr(candidate)
                                                    : ShortStr("./") + ShortStr(candidate);
    }
    if (found == ProgramSearch::kFound) return found;
  }
  return best;
}

}  // namespace

ShortStr QuotedVariable(const ShortStr& name) { return ShortStr("\"$") + name + "\""; }

// /bin/sh is the system's own, named by no variable.
InterpreterSearch FindInterpreter(ShortStr& path) {
  path = ShortStr();
  return InterpreterSearch::kNotChecked;
}

ProgramSearch FindCommandProgram(const ShortStr& command, ShortStr& word, ShortStr& path) {
  path = ShortStr();
  int i = 1;
  bool made_at_run_time = false;
  // "exec" makes the processor the shell itself, as README advises; assignments come first.
  while (ReadWord(command, i, word, made_at_run_time) && !made_at_run_time &&
         (IsAssignment(word) || word == "exec")) {
  }
  if (word.Empty() || made_at_run_time) return ProgramSearch::kNotChecked;
  if (std::memchr(word.Bytes(), 0, static_cast<size_t>(word.Length())) != nullptr) {
    return ProgramSearch::kNotFound;
  }
  if (IsShellOwn(word)) return ProgramSearch::kBuiltIn;
  if (std::memchr(word.Bytes(), '/', static_cast<size_t>(word.Length())) == nullptr) {
    return SearchPath(word, path);
  }
  char name[ShortStr::kCapacity + 1];
  std::memcpy(name, word.Bytes(), static_cast<size_t>(word.Length()));
  name[word.Length()] = '\0';
  path = word;
  return LookAt(name);
}

}  // namespace hatchlet
