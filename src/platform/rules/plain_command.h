// Which commands the host's /bin/sh would read as nothing but words, so that the host build may
// start them itself and save a second program per job. Pure text work, kept apart from the
// system calls so that the unit tests cover the rules whole.
//
// A command is plain when none of its bytes means anything to the shell but as a byte of a word,
// and its first word is no reserved word or built-in command of a POSIX shell, dash or bash: the
// shell would then split it at blanks and tabs and start the program that its first word names,
// and nothing else. Anything else is the shell's to read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/text.h"

namespace hatchlet {

// Where dash looks for a command when PATH is not set.
inline constexpr char kShellDefaultPath[] =
    "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// The most words a plain command can hold: one-byte words between single blanks.
inline constexpr int kMaxPlainWords = (ShortStr::kCapacity + 1) / 2;

// True for a byte that the shell reads for more than a byte of a word: quotes, "\", "$", "`",
// the operators, the pattern, home, comment, assignment, history and job characters, a newline
// and a NUL. A blank or a tab only separates words.
bool IsShellSpecialByte(uint8_t c);

// True for a word that the shell takes for its own as a command's first word: the reserved
// words, and the built-in commands of POSIX shells, dash and bash ("true" and "echo" among them),
// since any of them may be /bin/sh.
bool IsShellOwnWord(const char* word, size_t length);

// True when the shell would read the command as words alone and start the program its first
// word names; false for an empty or blank command.
bool IsPlainCommand(const ShortStr& command);

// True when dash reads the value of PATH as a plain list of directories: a "%" in it gives an
// entry a meaning of dash's own.
bool IsPlainSearchPath(const char* path);

// Splits a plain command at its blanks and tabs: `text` (ShortStr::kCapacity + 1 bytes) gets the
// words, each ended by a NUL, and `words` (kMaxPlainWords + 1 entries) a pointer to each, ended by
// a null. Returns the number of words.
int SplitPlainCommand(const ShortStr& command, char* text, char** words);

}  // namespace hatchlet
