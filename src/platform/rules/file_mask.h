// The names of a series of files: which names a mask of '*' and '?' takes, and which names are
// never put into a command, since the build's interpreter would read more than a name in them.
// Pure text work, so that the rules of every build are tested on any host.
#pragma once

#include "platform/rules/interpreter_quoting.h"
#include "text/text.h"

namespace hatchlet {

// Whether the name matches the mask byte for byte, letter case as written: '*' takes any run of
// bytes (none too), '?' exactly one.
bool MaskMatches(const ShortStr& mask, const ShortStr& name);

// Whether the name holds a blank, a control byte, or a byte that an interpreter of that style
// reads in a command (sh: quotes, '\', '$', '`', ';', '&', '|', '<', '>', '(', ')', '*', '?',
// '[', ']', '#', '~', '=', '%', '!', '^'; cmd.exe and COMMAND.COM: '&', '|', '<', '>', '^', '%',
// '"'), so that a file named by someone else could change what a command runs.
bool UnsafeInCommand(QuotingStyle style, const ShortStr& name);

}  // namespace hatchlet
