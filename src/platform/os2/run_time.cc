// Start and end of the process and the command line: the command tail of the process information
// block, split as Windows splits its command line.
#include <cstring>

#include "platform/backend.h"
#include "platform/os2/os2_internal.h"

namespace hatchlet {
namespace {

// The tail lives in a 64 KiB segment.
char command_tail[64 * 1024];
size_t tail_length = 0;
int argument_count = 0;
ShortStr program_path;
bool program_path_fits = false;

CommandLine Tail() {
  return CommandLine{backend::kTraits.command_line, nullptr, command_tail, tail_length};
}

// OS/2 keeps the program's name in a string of its own, in front of the tail.
void ReadCommandTail(const PIB* pib) {
  const char* tail = pib->pib_pchcmd + std::strlen(pib->pib_pchcmd) + 1;
  tail_length = std::strlen(tail);
  if (tail_length > sizeof command_tail) tail_length = sizeof command_tail;
  std::memcpy(command_tail, tail, tail_length);
}

// A module name of 256 to 259 bytes fits CCHMAXPATH but not the program's texts.
void QueryModuleName(const PIB* pib) {
  char path[CCHMAXPATH];
  bool known = DosQueryModuleName(pib->pib_hmte, sizeof path, path) == NO_ERROR;
  program_path = known ? ShortStr(path) : ShortStr();
  program_path_fits = known && std::strlen(path) <= static_cast<size_t>(ShortStr::kCapacity);
}

}  // namespace

// argc and argv are the C runtime's reading of the command line; the program reads its own.
// Without the information blocks it has neither arguments nor a directory of its own.
void StartRunTime(int, char**, FailureHandler on_failure) {
  backend::on_failure = on_failure;
  os2::StartFaultTrap();
  tail_length = 0;
  program_path = ShortStr();
  program_path_fits = false;
  TIB* tib = nullptr;
  PIB* pib = nullptr;
  if (DosGetInfoBlocks(&tib, &pib) == NO_ERROR && pib != nullptr) {
    ReadCommandTail(pib);
    QueryModuleName(pib);
  }
  argument_count = CountItems(Tail());
}

void EndProcess(int32_t exit_code) {
  ReleaseHeldFlag();
  DosExit(EXIT_PROCESS, static_cast<ULONG>(exit_code));
}

int ArgumentCount() { return argument_count; }

ShortStr Argument(int index) { return index == 0 ? program_path : ItemAt(Tail(), index); }

bool ArgumentFits(int index) { return index == 0 ? program_path_fits : ItemFitsAt(Tail(), index); }

}  // namespace hatchlet
