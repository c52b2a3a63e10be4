// Diagnostics: console lines, warnings, the fatal stop, the ways the program ends, the exit
// report of run-time failures and the memory-leak meter.
#pragma once

#include <cstdint>

#include "text/text.h"

namespace hatchlet {

// --- Console messages and the fatal stop ----------------------------------------------------

// The code the process ends with.
extern int32_t ExitCode;

void ConsoleWrite(const ShortStr& text);
// The text and `line_ends` CR LF pairs (an empty line after it for 2), built as one ShortStr of
// at most 255 bytes: a text too long for them is cut, never a line end.
void ConsoleWriteLines(const ShortStr& text, int line_ends);
// The text and CR LF; CR LF pairs at the text's end are kept as line ends of their own.
void ConsoleWriteLine(const ShortStr& text);
void Warning(const ShortStr& text);
// Lines held back (a quiet run's banner and "parsing config" line): written, in order, before
// the next console write, or dropped unwritten.
void HoldConsoleLine(const ShortStr& text);
int HeldConsoleLines();
// Drops the held lines after the first `keep`.
void DropHeldConsoleLines(int keep);
// "Fatal: " + text, an empty line, exit code 255.
[[noreturn]] void Fatal(const ShortStr& text);
// The lines of Fatal alone, for a run that goes on past a failed config.
void FatalLine(const ShortStr& text);
// Ends the program with the code after the exit hooks ran; no failure is reported.
[[noreturn]] void StopProgram(int32_t code);

// --- Exit hooks and run-time failures -------------------------------------------------------

using ExitHook = void (*)();
// Puts a hook at the head of the chain and returns the one it replaces; a hook hands over to
// the one before it by installing it again.
ExitHook InstallExitHook(ExitHook hook);

// Address of the failing code; 0 unless the program ends through a run-time failure.
extern uint32_t FailureAddress;
// Ends the program through a run-time failure with that error code (a FailureHandler).
[[noreturn]] void RunFailure(int32_t error_code, uint32_t failure_address);

// --- Exit report ----------------------------------------------------------------------------

extern ShortStr ErrorCopyName;
extern bool ErrorCopyEnabled;

void InstallExitReport();
void ExitReport();
// "DOS ERROR: ", "I/O ERROR: ", "CRITICAL ERROR: " or "FUCKING USER'S ERROR: ".
ShortStr ErrorClassPrefix(int32_t code);
// The message of the code, or "Unknown Error".
ShortStr ErrorMessage(int32_t code);

// --- Memory-leak meter ----------------------------------------------------------------------

struct MemoryMeter {
  int32_t reading = 0;
  bool stopped = false;

  void Start();
  void Stop();
  // The first call stops the meter and fixes the value.
  int32_t Reading();
  ShortStr ReadingText();
};

extern MemoryMeter LeakMeter;
void StartLeakMeter();

}  // namespace hatchlet
