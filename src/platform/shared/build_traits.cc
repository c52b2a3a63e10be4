// What the build is, as its backend's kTraits says.
#include "platform/backend.h"

namespace hatchlet {

ShortStr BuildTag() { return backend::kTraits.tag; }

ShortStr ProgramName() { return backend::kTraits.program_name; }

ShortStr ManualsText() { return backend::kTraits.manuals; }

ShortStr CheckManualText() { return backend::kTraits.check_manual; }

ShortStr InterpreterName() { return backend::kTraits.interpreter; }

bool StopRequested() {
  return backend::kTraits.stop_requested != nullptr && backend::kTraits.stop_requested();
}

int32_t HeapMeterSample() {
  auto free_heap_bytes = backend::kTraits.free_heap_bytes;
  return free_heap_bytes != nullptr ? -free_heap_bytes() : HeapInUse();
}

QuotingStyle InterpreterQuoting() { return backend::kTraits.quoting; }

bool InterpreterStripsOuterQuotes() { return backend::kTraits.strips_outer_quotes; }

PathStyle backend::BuildPathStyle() { return kTraits.paths; }

// No build carries a table of its source lines: the report shows the failure address, which
// `addr2line -e hatchlet` turns into a line for the host build.
bool FindSourcePosition(uint32_t, ShortStr&, int32_t&) { return false; }

}  // namespace hatchlet
