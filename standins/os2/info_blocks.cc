// DosGetInfoBlocks and DosQueryModuleName on the host. The process information block is built
// from what the host handed the process: its environment as it is, and as command tail the
// host's arguments joined by single blanks, as a command line typed at the shell reads.
#include <unistd.h>

#include <cstring>

#include "standins/host/host_paths.h"
#include "standins/host/host_start.h"
#include "standins/os2/os2_standin.h"

namespace os2_standin {
namespace {

constexpr HMODULE kProgramModule = 1;
constexpr ULONG kWindowableVio = 2;
// The environment and the argument strings share one segment; the environment gets half.
constexpr size_t kSegment = 64 * 1024;

char segment[kSegment];
PIB pib;
unsigned built_for = 0;

// Appends the bytes and, when `end` is set, a zero byte; false when they do not fit below `limit`.
bool Add(size_t& n, size_t limit, const char* bytes, size_t count, bool end) {
  if (n + count + (end ? 1 : 0) > limit) return false;
  std::memcpy(segment + n, bytes, count);
  n += count;
  if (end) segment[n++] = '\0';
  return true;
}

void Build() {
  const standin::HostStart& start = standin::Started();
  size_t n = 0;
  for (char** e = start.envp; e != nullptr && *e != nullptr; ++e) {
    Add(n, kSegment / 2 - 1, *e, std::strlen(*e), true);  // an entry that does not fit is left out
  }
  segment[n++] = '\0';
  char program[standin::kMaxName];
  if (!standin::ProgramName(program, sizeof program)) program[0] = '\0';
  Add(n, kSegment / 2, program, std::strlen(program), true);
  // The argument strings: the program's name as started, then the tail; the last two bytes
  // stay free for the zero bytes that end them.
  size_t arguments = n;
  const char* name = start.argc > 0 ? start.argv[0] : "";
  Add(n, kSegment - 3, name, std::strlen(name), true);
  for (int i = 1; i < start.argc; ++i) {
    if (i > 1) Add(n, kSegment - 2, " ", 1, false);
    size_t room = kSegment - 2 - n;
    size_t length = std::strlen(start.argv[i]);
    Add(n, kSegment - 2, start.argv[i], length < room ? length : room, false);
  }
  segment[n++] = '\0';
  segment[n++] = '\0';
  pib = PIB{static_cast<ULONG>(getpid()),
            static_cast<ULONG>(getppid()),
            kProgramModule,
            segment + arguments,
            segment,
            0,
            kWindowableVio};
  built_for = standin::StartGeneration();
}

}  // namespace

PIB& ProcessBlock() {
  if (built_for != standin::StartGeneration()) Build();
  return pib;
}

}  // namespace os2_standin

APIRET DosGetInfoBlocks(TIB** pptib, PIB** pppib) {
  static TIB tib = {};
  if (pptib != nullptr) *pptib = &tib;
  if (pppib != nullptr) *pppib = &os2_standin::ProcessBlock();
  return NO_ERROR;
}

APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch) {
  if (hmod != os2_standin::ProcessBlock().pib_hmte) return ERROR_INVALID_HANDLE;
  char program[standin::kMaxName];
  if (!standin::ProgramName(program, sizeof program)) return ERROR_INVALID_HANDLE;
  size_t length = std::strlen(program);
  if (length >= cbName) return ERROR_BAD_LENGTH;
  std::memcpy(pch, program, length + 1);
  return NO_ERROR;
}
