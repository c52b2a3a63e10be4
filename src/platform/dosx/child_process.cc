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

int32_t child_exit_code = 0;

}  // namespace

const int backend::kLongestInterpreterTail = kMaxTail;

void RunCommandInterpreter(const ShortStr& command, const ProcessorValues&) {
  child_exit_code = kNotStarted;
  ShortStr program = SubText(EnvValue("COMSPEC"), 1, kMaxProgramPath);
  ShortStr tail = backend::InterpreterTail(command);
  backend::CName path;
  backend::CName text;
  if (!backend::ToCName(program, path) || !backend::ToCName(tail, text)) {
    PlatformStatus = SystemError(errors::kInvalidData, errors::kInvalidData);  // never past a NUL
    return;
  }
  uint8_t tail_bytes[1 + kMaxTail + 1];
  tail_bytes[0] = static_cast<uint8_t>(tail.Length());
  for (int i = 1; i <= tail.Length(); ++i) tail_bytes[i] = tail[i];
  tail_bytes[tail.Length() + 1] = kCR;
  DosExecBlock block = {kPassEnvironment, tail_bytes, nullptr, nullptr};
  DosRegisters r;
  r.eax = dosx::Ax(0x4B, 0);
  r.edx = reinterpret_cast<uintptr_t>(path);
  r.ebx = reinterpret_cast<uintptr_t>(&block);
  bool started = dosx::Dos(r);
  PlatformStatus = started ? SystemError() : dosx::ErrorOf(r.eax, errors::kAccessDenied);
  if (!started) return;
  r = DosRegisters();
  r.eax = dosx::Ax(0x4D, 0);
  dosx::Dos(r);
  child_exit_code = dosx::Word16(r.eax);
}

int32_t ChildExitCode() { return child_exit_code; }

}  // namespace hatchlet
