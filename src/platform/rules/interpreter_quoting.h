// How each style of command interpreter reads quotes and special characters, and which bytes of a
// command it takes for more than text: pure text work, so that the rules of every build are
// tested on any host. The build's own style is InterpreterQuoting() (build.h).
#pragma once

#include <cstdint>

#include "text/text.h"

namespace hatchlet {

enum class QuotingStyle : uint8_t {
  kPosixShell,  // sh: '...' holds anything but "'"; "..." holds all but $ ` \ "; \ escapes
  kWindowsCmd,  // cmd.exe: "..." holds all but % & "; ^ escapes outside quotes
  kDosCommand,  // COMMAND.COM: no quotes at all
};

// Where a byte of a command stands for the interpreter.
enum class QuoteContext : uint8_t { kUnquoted, kSingleQuotes, kDoubleQuotes };

// Reads the command as an interpreter of that style does and returns the position of the first
// byte with origin[position - 1] == from that it takes for more than text (a blank that splits
// words counts), with its context; 0 when there is none. `origin` holds one mark per byte.
int FirstUnsafeByte(QuotingStyle style, const ShortStr& command, const uint8_t* origin,
                    uint8_t from, QuoteContext& context);

// Reads the command as an interpreter of that style does and returns the position of the first
// "|" with origin[position - 1] == 0 (the command's own bytes, not a value a macro put there)
// that joins two commands into a pipeline, whose exit code is its last command's alone: unquoted
// and not escaped, not one of the two of "||", and in sh not the redirection ">|" nor within a
// comment; 0 when there is none.
int FirstPipeBar(QuotingStyle style, const ShortStr& command, const uint8_t* origin);

// cmd.exe's "/c COMMAND": a command that begins with a quote (after blanks) and holds more than
// two loses its first and its last quote before cmd.exe reads it, so that another command runs
// ("call" in front keeps it whole). With two, cmd.exe keeps them around a program's name.
bool SlashCStripsOuterQuotes(const ShortStr& command);

}  // namespace hatchlet
