// Running the command interpreter: COMSPEC, cut to the 79 bytes that DOS takes for a program's
// path, with the command tail "/c " + command + " >NUL" (a length byte, at most 126 characters
// and a CR) and this program's environment passed on. The exit code is the 16-bit return code
// of function 4Dh: the child's own code in the low byte, the way it ended in the high byte.
#include "platform/dosx/dosx_internal.h"
#include "platform/drives/drives.h"

namespace hatchlet {
namespace {

constexpr int kMaxProgramPath = 79;
constexpr int kMaxTail = 126;
constexpr uint8_t kCR = 13;
constexpr uint16_t kPassEnvironment = 0;
// What a child that never started reports: every bit of the 16-bit code.
constexpr int32_t kNotStarted = 0xFFFF;

}  // namespace

const int backend::kLongestInterpreterTail = kMaxTail;
const int backend::kLongestInterpreterPath = kMaxProgramPath;

// The interpreter runs synchronously: nothing can stop it.
bool ProcessorLimitHonoured() { return false; }

ProcessorEnd RunCommandInterpreter(const ShortStr& command, const ProcessorValues&,
                                   const ProcessorLimit&) {
  ProcessorEnd end{
      kNotStarted, SystemError(errors::kInvalidParameter, errors::kInvalidParameter), false, {}};
  backend::InterpreterCall call;
  if (!backend::PrepareInterpreterCall(command, backend::kLongestInterpreterPath, call)) return end;
  uint8_t tail_bytes[1 + kMaxTail + 1];
  int length = 0;
  while (call.tail[length] != '\0') {
    tail_bytes[length + 1] = static_cast<uint8_t>(call.tail[length]);
    ++length;
  }
  tail_bytes[0] = static_cast<uint8_t>(length);
  tail_bytes[length + 1] = kCR;
  DosExecBlock block = {kPassEnvironment, tail_bytes, nullptr, nullptr};
  DosRegisters r;
  r.eax = dosx::Ax(0x4B, 0);
  r.edx = reinterpret_cast<uintptr_t>(call.program);
  r.ebx = reinterpret_cast<uintptr_t>(&block);
  bool started = dosx::Dos(r);
  end.start_error = started ? SystemError() : dosx::ErrorOf(r.eax, errors::kAccessDenied);
  if (!started) return end;
  r = DosRegisters();
  r.eax = dosx::Ax(0x4D, 0);
  dosx::Dos(r);
  end.exit_code = dosx::Word16(r.eax);
  return end;
}

}  // namespace hatchlet
