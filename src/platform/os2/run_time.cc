// Start and end of the process, the command line and the build's identity. The command tail of
// the process information block is split by the same rules as in the Win32 build.
#include <cstring>

#include "platform/backend.h"
#include "platform/os2/os2_internal.h"
#include "platform/os2/standin/doscalls.h"
#include "platform/win32/command_line.h"

namespace hatchlet {
namespace {

// The splitter takes its first item for the program's name, which OS/2 keeps in a string of its
// own; a placeholder stands in front of the tail instead. The tail lives in a 64 KiB segment.
constexpr char kPlaceholder[] = "- ";
char command_line[sizeof kPlaceholder + 64 * 1024];
int argument_count = 0;
ShortStr program_path;
bool program_path_fits = false;

void ReadCommandLine(const PIB* pib) {
  const char* tail = pib->pib_pchcmd + std::strlen(pib->pib_pchcmd) + 1;
  size_t room = sizeof command_line - sizeof kPlaceholder;
  size_t n = std::strlen(tail);
  if (n > room) n = room;
  std::memcpy(command_line, kPlaceholder, sizeof kPlaceholder - 1);
  std::memcpy(command_line + sizeof kPlaceholder - 1, tail, n);
  command_line[sizeof kPlaceholder - 1 + n] = '\0';
  argument_count = win32::CountArguments(command_line);
}

// A module name of 256 to 259 bytes fits CCHMAXPATH but not the program's texts.
void QueryModuleName(const PIB* pib) {
  char path[CCHMAXPATH];
  bool known = DosQueryModuleName(pib->pib_hmte, sizeof path, path) == NO_ERROR;
  program_path = known ? ShortStr(path) : ShortStr();
  program_path_fits = known && std::strlen(path) <= static_cast<size_t>(ShortStr::kCapacity);
}

}  // namespace

bool os2::ToCName(const ShortStr& text, CName& out) {
  for (int i = 1; i <= text.Length(); ++i) {
    if (text[i] == 0) return false;
    out[i - 1] = static_cast<char>(text[i]);
  }
  out[text.Length()] = '\0';
  return true;
}

// argc and argv are the C runtime's reading of the command line; the program reads its own.
void StartRunTime(int, char**, FailureHandler on_failure) {
  backend::on_failure = on_failure;
  os2::StartFaultTrap();
  TIB* tib = nullptr;
  PIB* pib = nullptr;
  DosGetInfoBlocks(&tib, &pib);
  ReadCommandLine(pib);
  QueryModuleName(pib);
}

void EndProcess(int32_t exit_code) { DosExit(EXIT_PROCESS, static_cast<ULONG>(exit_code)); }

ShortStr BuildTag() { return "OS2"; }

// No stop request is taken up here: Ctrl-C, Ctrl-Break and DosKillProcess end the process as
// the system ends it.
bool StopRequested() { return false; }

int ArgumentCount() { return argument_count; }

ShortStr Argument(int index) {
  if (index == 0) return program_path;
  if (index < 0 || index > argument_count) return ShortStr();
  return win32::ArgumentAt(command_line, index);
}

bool ArgumentFits(int index) {
  if (index == 0) return program_path_fits;
  return win32::ArgumentFitsAt(command_line, index);
}

}  // namespace hatchlet
