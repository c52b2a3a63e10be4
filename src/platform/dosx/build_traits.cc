// What this build is (its 16-bit integers are its CMake's HATCHLET_INTEGER_BITS): drive paths,
// a DOS command tail, COMMAND.COM's want of quoting and the extensions it tries, a leak meter that
// can only see the free heap, which the DPMI host reports (INT 31h function 0500h), and no stop
// requests: Ctrl-C and Ctrl-Break end the program as DOS ends it.
#include "platform/backend.h"
#include "platform/dosx/dosx_internal.h"

namespace hatchlet {
namespace {

const char* const kProgramExtensions[] = {".COM", ".EXE", ".BAT", nullptr};

int32_t FreeHeapBytes() {
  DpmiFreeMemory info{};
  DosRegisters r;
  r.eax = 0x0500;
  r.edi = reinterpret_cast<uintptr_t>(&info);
  Int31(r);
  return static_cast<int32_t>(info.largest_free_block);
}

}  // namespace

constexpr backend::BuildTraits backend::kTraits = {
    .tag = "DPMI",
    .command_line = CommandLineStyle::kBlankWords,
    .quoting = QuotingStyle::kDosCommand,
    .program_extensions = kProgramExtensions,
    .free_heap_bytes = FreeHeapBytes,
};

}  // namespace hatchlet
