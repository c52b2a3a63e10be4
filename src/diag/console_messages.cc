// Console lines, warnings and the fatal stop.
#include "diag/diag.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

constexpr uint8_t kCR = 13;
constexpr uint8_t kLF = 10;

// The banner and one config's first line are all a run ever holds back.
constexpr int kMostHeldLines = 4;
ShortStr held_lines[kMostHeldLines];
int held_count = 0;

void WriteBytes(const ShortStr& text) { WriteStandardOutput(text.Bytes(), text.Length()); }

}  // namespace

void ConsoleWrite(const ShortStr& text) {
  int count = held_count;
  held_count = 0;  // first: a stop that ends a blocked write writes nothing twice
  for (int i = 0; i < count; ++i) WriteBytes(held_lines[i]);
  WriteBytes(text);
}

void HoldConsoleLine(const ShortStr& text) {
  if (held_count == kMostHeldLines) ConsoleWrite(ShortStr());
  ShortStr line = SubText(text, 1, ShortStr::kCapacity - 2);
  line.Append(kCR);
  line.Append(kLF);
  held_lines[held_count++] = line;
}

int HeldConsoleLines() { return held_count; }

void DropHeldConsoleLines(int keep) {
  if (keep < held_count) held_count = keep;
}

void ConsoleWriteLines(const ShortStr& text, int line_ends) {
  if (line_ends < 1) line_ends = 1;
  if (line_ends > ShortStr::kCapacity / 2) line_ends = ShortStr::kCapacity / 2;
  // The text gives way, never a line end: lines that ran together would read as one in a log.
  ShortStr line = SubText(text, 1, ShortStr::kCapacity - 2 * line_ends);
  for (int i = 0; i < line_ends; ++i) {
    line.Append(kCR);
    line.Append(kLF);
  }
  ConsoleWrite(line);
}

void ConsoleWriteLine(const ShortStr& text) {
  // A text that ends in line ends of its own, as "done!" and the skip lines do, keeps them too.
  int length = text.Length();
  int line_ends = 1;
  while (length >= 2 && text[length - 1] == kCR && text[length] == kLF) {
    length -= 2;
    ++line_ends;
  }
  ConsoleWriteLines(SubText(text, 1, length), line_ends);
}

void Warning(const ShortStr& text) { ConsoleWriteLine(ShortStr("Warning: ") + text); }

void FatalLine(const ShortStr& text) { ConsoleWriteLines(ShortStr("Fatal: ") + text, 2); }

void Fatal(const ShortStr& text) {
  FatalLine(text);
  StopProgram(255);
}

}  // namespace hatchlet
