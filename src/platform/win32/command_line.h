// Splitting a Windows command line into arguments. Pure text work, kept apart from the system
// calls so that it can be tested on any host.
//
// Arguments are separated by runs of characters with codes 1 to 32. A double-quoted stretch may
// hold blanks: its quotes are dropped and it joins the argument it stands in. An empty pair of
// quotes at the start of an argument is skipped, so "" alone makes no argument. Each argument is
// cut to 255 bytes. The first item is the program name.
#pragma once

#include "text/text.h"

namespace hatchlet::win32 {

// The number of arguments after the program name.
int CountArguments(const char* command_line);
// Item `index` of the command line: 0 is the program name as written, 1 the first argument.
// An index past the last item gives "".
ShortStr ArgumentAt(const char* command_line, int index);
// False when item `index` is longer than 255 bytes, so that ArgumentAt gives it cut.
bool ArgumentFitsAt(const char* command_line, int index);

}  // namespace hatchlet::win32
