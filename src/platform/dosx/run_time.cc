// Start and end of the process, the command line and the build's identity. The command tail is
// read from the program segment prefix, and the program's own name from the end of the
// environment block that the PSP names.
#include <cstring>

#include "platform/backend.h"
#include "platform/dosx/command_tail.h"
#include "platform/dosx/dosx_internal.h"

namespace hatchlet {
namespace {

constexpr uint8_t kCR = 13;
constexpr int kMaxTail = kPspSize - kPspTail;
// DOS puts the program's name behind the environment from version 3 on.
constexpr uint8_t kFirstVersionWithName = 3;

ShortStr command_tail;
int argument_count = 0;
ShortStr program_path;
bool program_path_fits = true;
const char* environment = nullptr;

const uint8_t* SegmentBase(uint16_t selector) {
  DosRegisters r;
  r.eax = 0x0006;
  r.ebx = selector;
  Int31(r);
  return r.carry ? nullptr : reinterpret_cast<const uint8_t*>(r.edx);
}

uint8_t DosVersion() {
  DosRegisters r;
  r.eax = dosx::Ax(0x30, 0);
  Int21(r);
  return dosx::Al(r.eax);
}

// Behind the strings and the empty string that ends them: a word count, then the name.
const char* ProgramNameAfter(const char* block) {
  const char* p = block;
  while (*p != '\0') p += std::strlen(p) + 1;
  return p + 1 + sizeof(uint16_t);
}

void ReadProcessBlocks() {
  command_tail = ShortStr();
  environment = nullptr;
  program_path = ShortStr();
  program_path_fits = true;
  DosRegisters r;
  r.eax = dosx::Ax(0x62, 0);
  dosx::Dos(r);
  const uint8_t* psp = SegmentBase(dosx::Word16(r.ebx));
  if (psp == nullptr) return;
  int count = psp[kPspTailLength] < kMaxTail ? psp[kPspTailLength] : kMaxTail;
  for (int i = 0; i < count && psp[kPspTail + i] != kCR; ++i)
    command_tail.Append(psp[kPspTail + i]);
  uint16_t selector = 0;
  std::memcpy(&selector, psp + kPspEnvironment, sizeof selector);
  environment = reinterpret_cast<const char*>(SegmentBase(selector));
  if (environment != nullptr && DosVersion() >= kFirstVersionWithName) {
    const char* name = ProgramNameAfter(environment);
    program_path = ShortStr(name);
    program_path_fits = std::strlen(name) <= static_cast<size_t>(ShortStr::kCapacity);
  }
}

}  // namespace

bool dosx::ToCName(const ShortStr& text, CName& out) {
  for (int i = 1; i <= text.Length(); ++i) {
    if (text[i] == 0) return false;
    out[i - 1] = static_cast<char>(text[i]);
  }
  out[text.Length()] = '\0';
  return true;
}

bool dosx::Dos(DosRegisters& r) {
  Int21(r);
  return !r.carry;
}

const char* dosx::Environment() { return environment; }

// argc and argv are the C runtime's reading of the command line; the program reads its own.
void StartRunTime(int, char**, FailureHandler on_failure) {
  backend::on_failure = on_failure;
  dosx::StartFaultTrap();
  ReadProcessBlocks();
  argument_count = dosx::CountWords(command_tail);
}

void EndProcess(int32_t exit_code) {
  DosRegisters r;
  r.eax = dosx::Ax(0x4C, static_cast<uint8_t>(exit_code));
  for (;;) Int21(r);  // 4Ch does not come back
}

ShortStr BuildTag() { return "DPMI"; }

// No stop request is taken up here: Ctrl-C and Ctrl-Break end the program as DOS ends it.
bool StopRequested() { return false; }

int ArgumentCount() { return argument_count; }

ShortStr Argument(int index) {
  if (index == 0) return program_path;
  if (index < 0 || index > argument_count) return ShortStr();
  return dosx::WordAt(command_tail, index);
}

// The command tail holds 127 bytes, so only the program's own path can be too long.
bool ArgumentFits(int index) { return index != 0 || program_path_fits; }

}  // namespace hatchlet
