// The program that the command interpreter of DOS, OS/2 or Windows would start for a command,
// looked for as it looks: its own commands first, then files with a program's extension in the
// current directory and along PATH; and the interpreter itself, as COMSPEC names it.
#include "platform/drives/drives.h"

namespace hatchlet {
namespace {

// The commands these interpreters carry out themselves.
const char* const kInterpreterOwn[] = {
    "ASSOC",  "BREAK", "CALL",  "CD",    "CHDIR",    "CLS",    "COLOR",  "COPY",  "DATE",
    "DEL",    "DIR",   "DPATH", "ECHO",  "ENDLOCAL", "ERASE",  "EXIT",   "FOR",   "FTYPE",
    "GOTO",   "IF",    "MD",    "MKDIR", "MKLINK",   "MOVE",   "PATH",   "PAUSE", "POPD",
    "PROMPT", "PUSHD", "RD",    "REM",   "REN",      "RENAME", "RMDIR",  "SET",   "SETLOCAL",
    "SHIFT",  "START", "TIME",  "TITLE", "TYPE",     "VER",    "VERIFY", "VOL",   nullptr,
};

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }

// With `quotes`, "&" and "(" end the word as well, so "a&b" gives "a"; without it the word is all
// of "a&b".
bool EndsWord(uint8_t c, bool quotes) {
  return IsBlank(c) || c == '|' || c == '<' || c == '>' || (quotes && (c == '&' || c == '('));
}

// Empty when the command is blank or starts with an ending character, as ">x" does.
ShortStr FirstWord(const ShortStr& command, bool quotes) {
  ShortStr word;
  int i = 1;
  while (i <= command.Length() && IsBlank(command[i])) ++i;
  // The quotes are dropped and blanks between them kept; a quote that is never closed takes the
  // rest of the command. A quote further into a word is an ordinary character.
  if (quotes && i <= command.Length() && command[i] == '"') {
    for (++i; i <= command.Length() && command[i] != '"'; ++i) word.Append(command[i]);
    return word;
  }
  for (; i <= command.Length() && !EndsWord(command[i], quotes); ++i) word.Append(command[i]);
  return word;
}

// Looks at the last part of the name alone, so a dot in a directory's name does not count.
bool HasExtension(const ShortStr& word) { return FindText(".", NamePart(word)) != 0; }

bool IsProgramFile(const ShortStr& name) {
  SystemError error;
  backend::Handle h = backend::OpenFile(name, backend::kOpenRead, error);
  if (h == backend::kNoHandle) return false;
  backend::CloseFile(h, error);
  return true;
}

// The word in one directory ("" for the current one), as given or with an extension.
bool FindIn(const ShortStr& directory, const ShortStr& word, const char* const* extensions,
            ShortStr& path) {
  // `path` is written on success alone, so a failed try in one directory leaves nothing behind for
  // the next.
  ShortStr base = directory;
  if (!base.Empty() && !SplitsPath(backend::BuildPathStyle(), base[base.Length()])) {
    base.Append('\\');
  }
  // A name too long for a ShortStr is given up, since a cut one could match a different file.
  if (!base.Append(word)) return false;
  if (HasExtension(word) && IsProgramFile(base)) {
    path = base;
    return true;
  }
  // Also tried on a word that has an extension: "A.B" is looked for as "A.B", then as "A.B.COM"
  // where ".COM" is listed. The order of the list decides which file wins.
  for (const char* const* e = extensions; *e != nullptr; ++e) {
    ShortStr candidate = base;
    if (candidate.Append(*e) && IsProgramFile(candidate)) {
      path = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

ProgramSearch backend::FindDosStyleProgram(const ShortStr& command, bool quotes,
                                           const char* const* extensions, const char* path_list,
                                           ShortStr& word, ShortStr& path) {
  path = ShortStr();
  word = FirstWord(command, quotes);
  // The interpreter may replace "%" text, and wildcards name no single file, so no verdict is
  // given; `word` still reaches the caller.
  if (word.Empty() || FindText("%", word) != 0 || FindText("*", word) != 0 ||
      FindText("?", word) != 0) {
    return ProgramSearch::kNotChecked;
  }
  // The whole word must match: "copy" is built in, while "copy.exe" goes on to the file search.
  ShortStr upper = UpperText(word);
  for (const char* const* own = kInterpreterOwn; *own != nullptr; ++own) {
    if (upper == *own) return ProgramSearch::kBuiltIn;
  }
  if (!DirectoryPart(word).Empty()) {
    return FindIn("", word, extensions, path) ? ProgramSearch::kFound : ProgramSearch::kNotFound;
  }
  if (FindIn("", word, extensions, path)) return ProgramSearch::kFound;
  // `path_list` must not be null; an empty string ends the loop at once. In "C:\A;;D:\B" the empty
  // middle entry has length 0 and is skipped.
  for (const char* entry = path_list; *entry != '\0';) {
    const char* end = entry;
    while (*end != '\0' && *end != ';') ++end;
    size_t length = static_cast<size_t>(end - entry);
    // An entry that does not fit is some other directory.
    if (length > 0 && length <= static_cast<size_t>(ShortStr::kCapacity) &&
        FindIn(ShortStr(entry, length), word, extensions, path)) {
      return ProgramSearch::kFound;
    }
    entry = *end == ';' ? end + 1 : end;
  }
  return ProgramSearch::kNotFound;
}

// As the run names it: COMSPEC cut to the path that the system takes, started without a search.
InterpreterSearch FindInterpreter(ShortStr& path) {
  path = SubText(EnvValue("COMSPEC"), 1, backend::kLongestInterpreterPath);
  if (path.Empty()) return InterpreterSearch::kNotSet;
  SystemError error;
  backend::Handle h = backend::OpenFile(path, backend::kOpenRead, error);
  if (h == backend::kNoHandle) return InterpreterSearch::kNotFound;
  uint8_t start[2] = {0, 0};
  bool image = backend::ReadFile(h, start, 2, error) == 2 && start[0] == 'M' && start[1] == 'Z';
  backend::CloseFile(h, error);
  if (backend::kTraits.interpreter_is_image && !image) return InterpreterSearch::kNotAProgram;
  return InterpreterSearch::kFound;
}

ProgramSearch FindCommandProgram(const ShortStr& command, ShortStr& word, ShortStr& path) {
  // `"MY PROG" x` gives the word `MY PROG` with quotes honoured and `"MY` without.
  bool quotes = backend::kTraits.quoting != QuotingStyle::kDosCommand;
  return backend::FindDosStyleProgram(command, quotes, backend::kTraits.program_extensions,
                                      backend::SearchPathList(), word, path);
}

}  // namespace hatchlet
