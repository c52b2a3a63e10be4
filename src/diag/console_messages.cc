// Console lines, warnings and the fatal stop.
#include "diag/diag.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

const ShortStr kLineEnd("\r\n");

}  // namespace

void ConsoleWrite(const ShortStr& text) { WriteStandardOutput(text.Bytes(), text.Length()); }

void ConsoleWriteLine(const ShortStr& text) { ConsoleWrite(text + kLineEnd); }

void Warning(const ShortStr& text) { ConsoleWriteLine(ShortStr("Warning: ") + text); }

void FatalLine(const ShortStr& text) { ConsoleWriteLine(ShortStr("Fatal: ") + text + kLineEnd); }

void Fatal(const ShortStr& text) {
  FatalLine(text);
  StopProgram(255);
}

}  // namespace hatchlet
