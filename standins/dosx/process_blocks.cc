// The program segment prefix and the environment block, built from what the host handed the
// process: its environment as it is, and as command tail the host's arguments joined by single
// blanks and cut to the 127 bytes that the PSP holds.
#include <cstring>

#include "standins/dosx/dosx_standin.h"
#include "standins/host/host_paths.h"
#include "standins/host/host_start.h"

namespace dosx_standin {
namespace {

constexpr uint8_t kCR = 13;
constexpr int kMaxTail = kPspSize - kPspTail;
constexpr size_t kEnvironmentSize = 32 * 1024;  // what DOS allows an environment
constexpr uint16_t kProgramNameCount = 1;

uint8_t psp[kPspSize];
char environment[kEnvironmentSize];
unsigned built_for = 0;

void BuildTail(const standin::HostStart& start) {
  int n = 0;
  for (int i = 1; i < start.argc && n < kMaxTail; ++i) {
    if (i > 1) psp[kPspTail + n++] = ' ';
    for (const char* p = start.argv[i]; *p != '\0' && n < kMaxTail; ++p) {
      psp[kPspTail + n++] = static_cast<uint8_t>(*p);
    }
  }
  psp[kPspTailLength] = static_cast<uint8_t>(n);
  if (n < kMaxTail) psp[kPspTail + n] = kCR;  // a full tail has no room left for it
}

void BuildEnvironment(const standin::HostStart& start) {
  char program[standin::kMaxName];
  if (!standin::ProgramName(program, sizeof program)) program[0] = '\0';
  size_t program_length = std::strlen(program);
  // The strings, their end, the count and the program's name with its NUL.
  size_t room = kEnvironmentSize - 1 - sizeof kProgramNameCount - program_length - 1;
  size_t n = 0;
  for (char** e = start.envp; e != nullptr && *e != nullptr; ++e) {
    size_t length = std::strlen(*e);
    if (n + length + 1 > room) continue;  // an entry that does not fit is left out
    std::memcpy(environment + n, *e, length + 1);
    n += length + 1;
  }
  environment[n++] = '\0';
  std::memcpy(environment + n, &kProgramNameCount, sizeof kProgramNameCount);
  n += sizeof kProgramNameCount;
  std::memcpy(environment + n, program, program_length + 1);
}

void Build() {
  const standin::HostStart& start = standin::Started();
  std::memset(psp, 0, sizeof psp);
  psp[0] = 0xCD;  // INT 20h, the old way back to DOS
  psp[1] = 0x20;
  std::memcpy(psp + kPspEnvironment, &kEnvironmentSelector, sizeof kEnvironmentSelector);
  BuildTail(start);
  BuildEnvironment(start);
  built_for = standin::StartGeneration();
}

void BuildWhenStale() {
  if (built_for != standin::StartGeneration()) Build();
}

}  // namespace

uint8_t* Psp() {
  BuildWhenStale();
  return psp;
}

char* EnvironmentBlock() {
  BuildWhenStale();
  return environment;
}

uintptr_t SelectorBase(uint16_t selector) {
  if (selector == kPspSelector) return reinterpret_cast<uintptr_t>(Psp());
  if (selector == kEnvironmentSelector) return reinterpret_cast<uintptr_t>(EnvironmentBlock());
  return 0;
}

}  // namespace dosx_standin
