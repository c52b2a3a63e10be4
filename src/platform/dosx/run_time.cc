// Start and end of the process and the command line. The command tail is read from the program
// segment prefix, and the program's own name from the end of the environment block that the PSP
// names.
#include <cstring>

#include "platform/backend.h"
#include "platform/dosx/dosx_internal.h"

namespace hatchlet {
namespace {

static_assert(kPspSize - kPspTail == kLongestDosCommandTail, "the PSP holds the longest tail");
// DOS puts the program's name behind the environment from version 3 on.
constexpr uint8_t kFirstVersionWithName = 3;

// The tail's bytes and its length byte, as the PSP holds them.
char command_tail[kLongestDosCommandTail];
uint8_t tail_length = 0;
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

CommandLine Tail() {
  return CommandLine{backend::kTraits.command_line, nullptr, command_tail, tail_length};
}

void ReadProcessBlocks() {
  tail_length = 0;
  environment = nullptr;
  program_path = ShortStr();
  program_path_fits = true;
  DosRegisters r;
  r.eax = dosx::Ax(0x62, 0);
  dosx::Dos(r);
  const uint8_t* psp = SegmentBase(dosx::Word16(r.ebx));
  if (psp == nullptr) return;
  std::memcpy(command_tail, psp + kPspTail, sizeof command_tail);
  tail_length = psp[kPspTailLength];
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
  argument_count = CountItems(Tail());
}

void EndProcess(int32_t exit_code) {
  ReleaseHeldFlag();
  DosRegisters r;
  r.eax = dosx::Ax(0x4C, static_cast<uint8_t>(exit_code));
  for (;;) Int21(r);  // 4Ch does not come back
}

int ArgumentCount() { return argument_count; }

ShortStr Argument(int index) { return index == 0 ? program_path : ItemAt(Tail(), index); }

bool ArgumentFits(int index) { return index == 0 ? program_path_fits : ItemFitsAt(Tail(), index); }

}  // namespace hatchlet
