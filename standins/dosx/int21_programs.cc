// INT 21h program functions on the host: execute a child, end this program, and the child's
// return code. A child is a host program; it gets the command tail, when there is one, as its one
// argument, so that the tail reaches it unchanged.
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "standins/dosx/dosx_standin.h"
#include "standins/host/error_numbers.h"
#include "standins/host/host_child.h"

namespace dosx_standin {
namespace {

constexpr uint8_t kCR = 13;
constexpr int kMaxTail = 126;

uint16_t return_code = 0;  // DOS gives it out once

}  // namespace

void Execute(DosRegisters& r) {
  if (Low(r.eax) != 0) return Fail(r, 1);  // only "load and execute" is provided
  const char* program = reinterpret_cast<const char*>(r.edx);
  const auto* block = reinterpret_cast<const DosExecBlock*>(r.ebx);
  // The tail: its length byte, then the text up to the CR.
  char tail[kMaxTail + 1];
  int length = 0;
  if (block->command_tail != nullptr) {
    int count = block->command_tail[0] < kMaxTail ? block->command_tail[0] : kMaxTail;
    while (length < count && block->command_tail[1 + length] != kCR) {
      tail[length] = static_cast<char>(block->command_tail[1 + length]);
      ++length;
    }
  }
  tail[length] = '\0';
  char* argv[3] = {const_cast<char*>(program), length > 0 ? tail : nullptr, nullptr};
  const char* environment = block->environment != 0
                                ? reinterpret_cast<const char*>(SelectorBase(block->environment))
                                : EnvironmentBlock();
  if (environment == nullptr) return Fail(r, 0x0A);  // invalid environment
  std::vector<char*> envp;
  for (const char* e = environment; *e != '\0'; e += std::strlen(e) + 1) {
    envp.push_back(const_cast<char*>(e));
  }
  envp.push_back(nullptr);
  standin::ChildEnd end;
  uint32_t error = standin::RunChild(program, argv, envp.data(), end);
  if (error != standin::kNoError) return Fail(r, FromHost(error));
  // A child ended by a signal was broken off: by Ctrl-C, or as after a critical error.
  if (end.exited) {
    return_code = static_cast<uint16_t>(Word(kEndNormal, static_cast<uint8_t>(end.code)));
  } else {
    return_code =
        static_cast<uint16_t>(Word(end.signal == SIGINT ? kEndCtrlC : kEndCriticalError, 0));
  }
  Succeed(r);
}

void Terminate(DosRegisters& r) { _exit(Low(r.eax)); }

void ReturnCode(DosRegisters& r) {
  r.eax = return_code;
  return_code = 0;
  Succeed(r);
}

}  // namespace dosx_standin
