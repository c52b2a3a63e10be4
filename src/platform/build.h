// What the build is: its banner tag, its program's name, its manuals and its command
// interpreter. (The width of its integers is a constant of its build,
// HATCHLET_INTEGER_BITS, which only the text toolkit reads.) Shared: build_traits.cc answers each
// from the backend's kTraits (backend.h), so that a backend states them as data.
#pragma once

#include "platform/rules/interpreter_quoting.h"
#include "text/text.h"

namespace hatchlet {

// The tag of this build in the banner ("LNX", "W32", ...).
ShortStr BuildTag();
// The program's name as its usage text shows it.
ShortStr ProgramName();
// Where the manuals are, as --help tells it: of both programs, and of the check alone.
ShortStr ManualsText();
ShortStr CheckManualText();
// The command interpreter that runs a command, as a sysop names it ("/bin/sh", "%COMSPEC%").
ShortStr InterpreterName();
// How the build's command interpreter reads quotes and special characters.
QuotingStyle InterpreterQuoting();
// Whether the interpreter's "/c" takes the outer quotes away from a command that begins with a
// quote and holds more than two (SlashCStripsOuterQuotes).
bool InterpreterStripsOuterQuotes();

}  // namespace hatchlet
