// Splitting a command line into arguments by the rules of the system that hands it over. Pure
// text work, kept apart from the system calls, so that the rules of every build are tested on any
// host. Each argument is cut to 255 bytes; a cut one is said not to fit, since it names some other
// file.
#pragma once

#include <cstddef>

#include "text/text.h"

namespace hatchlet {

enum class CommandLineStyle : uint8_t {
  // The host's: the system hands the arguments over apart, each one whole.
  kArgumentVector,
  // Windows and OS/2: arguments are separated by runs of bytes 1 to 32, and the line ends at a
  // NUL. A double-quoted stretch may hold blanks: its quotes are dropped and it joins the
  // argument it stands in. An empty pair of quotes at the start of an argument is skipped, so ""
  // alone makes no argument. Windows hands the program's name over as the line's first item.
  kQuotedArguments,
  // DOS: the command tail holds at most kLongestDosCommandTail bytes and ends at a CR; every run
  // of bytes 1 to 32 separates, and quotes are bytes like any other.
  kBlankWords,
};

inline constexpr size_t kLongestDosCommandTail = 127;

// A command line as the system hands it over: `count` arguments for kArgumentVector, `count`
// bytes of `text` for the other styles.
struct CommandLine {
  CommandLineStyle style = CommandLineStyle::kArgumentVector;
  const char* const* arguments = nullptr;
  const char* text = nullptr;
  size_t count = 0;
};

// The number of items of the line.
int CountItems(const CommandLine& line);
// Item `index` of the line, from 1; "" for an index outside the line.
ShortStr ItemAt(const CommandLine& line, int index);
// False when item `index` is longer than 255 bytes, so that ItemAt gives it cut.
bool ItemFitsAt(const CommandLine& line, int index);

}  // namespace hatchlet
