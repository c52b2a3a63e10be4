// What the backends of the drive systems (W32, OS2, DPMI) do alike: the error copy goes to the
// root of the program's drive, the first look at a flag is its date, a search's end is told
// by DOS's numbers, a failure address is the low 32 bits of the code address, and the interpreter
// gets "/c COMMAND >NUL" in a tail as long as the system allows, and runs every command. None of
// them hands the processor its job's values.
#include "platform/drives/drives.h"

namespace hatchlet {
namespace {

constexpr char kTailStart[] = "/c ";
constexpr char kTailEnd[] = " >NUL";

}  // namespace

bool ErrorCopyPath(const ShortStr& name, ShortStr& path) {
  // Without a program directory there is no drive to name; the current drive then serves.
  path = ProgramDir.Empty() ? ShortStr("\\") : CharText(ProgramDir[1]) + ":\\";
  return path.Append(name);
}

// No directory of these systems has an owner that could plant a flag for another user; what
// stands under the name is judged when the flag is held, so the first look is the date.
FlagEntry FirstLookAtFlag(const ShortStr& name) { return {FlagPlace::kUsable, FileDate(name)}; }

bool backend::SearchFoundNothing(int32_t system_error) {
  return system_error == errors::kNoMoreFiles || system_error == errors::kFileNotFound ||
         system_error == errors::kPathNotFound;
}

// For a 32-bit program the address itself. In a DOS extender's flat model, whose code segment's
// base is 0, it is the offset, and its high half stands where a segmented program shows its
// segment.
uint32_t backend::FailureAddressOf(const void* code_address) {
  auto shown = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code_address));
  return shown != 0 ? shown : 1;
}

ShortStr backend::InterpreterTail(const ShortStr& command) {
  // The driver refuses a longer command before it gets here; the cut is the system's limit.
  return SubText(ShortStr(kTailStart) + command + kTailEnd, 1, kLongestInterpreterTail);
}

bool backend::PrepareInterpreterCall(const ShortStr& command, int longest_path,
                                     InterpreterCall& call) {
  return ToCName(SubText(EnvValue("COMSPEC"), 1, longest_path), call.program) &&
         ToCName(InterpreterTail(command), call.tail);
}

int MaxCommandLength() {
  return backend::kLongestInterpreterTail - (sizeof kTailStart - 1) - (sizeof kTailEnd - 1);
}

ShortStr QuotedVariable(const ShortStr&) { return ShortStr(); }

// COMMAND.COM and cmd.exe have no mode that reads a command without running it.
bool CommandSyntaxOk(const ShortStr&, ShortStr&) { return true; }
ProcessorStart HowProcessorStarts(const ShortStr&) { return ProcessorStart::kInterpreter; }

bool backend::DirectoryToSearch(const ShortStr& name, ShortStr& directory) {
  directory = DirectoryPart(name);
  int n = directory.Length();
  bool root = n == 1 || ((n == 2 || n == 3) && directory[2] == ':');
  if (n == 0 || root) return false;
  directory.SetLength(n - 1);
  return true;
}

}  // namespace hatchlet
