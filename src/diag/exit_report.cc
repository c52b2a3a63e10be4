// The exit report: after a run-time failure, a classified description on the console and a
// time-stamped copy appended to the error-copy file. Silent on every other end. It may run in a
// signal handler, so it uses nothing but ShortStr values, console writes and raw file access.
#include "diag/diag.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

// Acts as one link in the chain of exit hooks: installing it saves the hook it displaces, and its
// last step puts that hook back so that the chain goes on. In between, a nonzero FailureAddress
// makes it build a location line and then a class line, each shown on the console before it goes
// to the copy file. ErrorCopyEnabled joins the two halves: a file that cannot be opened turns it
// off, and the second half then leaves the file alone.
struct CodeMessage {
  int16_t code;
  const char* message;
};

const CodeMessage kMessages[] = {
    {1, "Invalid function number."},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {18, "No more files"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
    {208, "Overlay manager not installed"},
    {209, "Overlay file read error"},
    {210, "Object not initialized"},
    {211, "Call to abstract method"},
    {212, "Stream registration error"},
    {213, "Collection index out of range"},
    {214, "Collection overflow error"},
    {215, "Arithmetic overflow error"},
    {216, "General Protection fault"},
};

ExitHook previous_hook = nullptr;
TextFile error_copy;

ShortStr LocationLine() {
  // Codes are padded to three digits: 5 shows as 005, and 200 stays as it is.
  ShortStr line = ShortStr("Error number ") + PadLeft(IntToText(ExitCode), '0', 3);
  ShortStr file;
  int32_t source_line = 0;
  if (FindSourcePosition(FailureAddress, file, source_line)) {
    return line + " in " + file + ", line " + IntToText(source_line);
  }
  // RunFailure stores 1 for a failure that came without an address, so 1 is what shows here when
  // no source line is found for it.
  return line + " at " + HexLong(FailureAddress);
}

void WriteGroup(const ShortStr& first, const ShortStr& second) {
  // An error left by earlier I/O would otherwise be blamed on this group.
  ClearIoError();
  error_copy.WriteLine(first);
  error_copy.WriteLine(second);
  error_copy.Flush();  // a write that fails must fail inside its group, not unseen at Close
  if (!IoOk()) Warning(ShortStr("Unable to write into file ") + ErrorCopyName);
}

}  // namespace

ShortStr ErrorCopyName("_error!_.zq$");
bool ErrorCopyEnabled = true;

// The ranges take in codes that have no message of their own: 11 is a DOS ERROR with the text
// Unknown Error, while 19, 107 or 255 fall through to the last class.
ShortStr ErrorClassPrefix(int32_t code) {
  if (code >= 1 && code <= 18) return "DOS ERROR: ";
  if (code >= 100 && code <= 106) return "I/O ERROR: ";
  if ((code >= 150 && code <= 162) || (code >= 200 && code <= 216)) return "CRITICAL ERROR: ";
  return "FUCKING USER'S ERROR: ";
}

ShortStr ErrorMessage(int32_t code) {
  for (const CodeMessage& m : kMessages) {
    if (m.code == code) return m.message;
  }
  return "Unknown Error";
}

// To be called once: a second call would save ExitReport as its own predecessor, and the chain
// would never end.
void InstallExitReport() { previous_hook = InstallExitHook(ExitReport); }

void ExitReport() {
  if (FailureAddress != 0) {
    ShortStr location = LocationLine();
    ConsoleWriteLine(location);
    if (ErrorCopyEnabled) {
      ShortStr path;
      bool placed = ErrorCopyPath(ErrorCopyName, path);
      if (placed) ErrorCopyName = path;
      // Appending comes first so that earlier reports survive; the file is made anew only when
      // that fails, and neither is tried without a path.
      if (!placed || (!OpenForAppend(error_copy, ErrorCopyName) &&
                      !OpenForRewrite(error_copy, ErrorCopyName))) {
        Warning(ShortStr("Unable to create file ") + ErrorCopyName);
        ErrorCopyEnabled = false;
      } else {
        WriteGroup(ShortStr("----- ") + DateTimeText() + " -----", location);
      }
    }
    ShortStr class_line = ErrorClassPrefix(ExitCode) + ErrorMessage(ExitCode) + ".";
    ConsoleWriteLine(class_line);
    if (ErrorCopyEnabled) {
      WriteGroup(class_line, "-----");
      error_copy.Close();
      ConsoleWriteLine(ShortStr("\r\n") + "Error info was also copied into file " + ErrorCopyName);
    }
    // EndRun prints a Runtime error line of its own if this is still nonzero after the hooks.
    FailureAddress = 0;  // this report is the only one
  }
  InstallExitHook(previous_hook);
}

}  // namespace hatchlet
