// What the build is: its banner tag, its program's name, its options, its text files' line ends
// and its command interpreter. (The width of its integers is a constant of its build,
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
// True in the build that takes options before its configs; the others take every argument for a
// config file.
bool TakesOptions();
// Whether a lone LF ends a line of a text file in this build.
bool LineFeedEndsLine();
// The command interpreter that runs a command, as a sysop names it ("/bin/sh", "%COMSPEC%").
ShortStr InterpreterName();
// How the build's command interpreter reads quotes and special characters.
QuotingStyle InterpreterQuoting();

}  // namespace hatchlet
