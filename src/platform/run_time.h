// The process: how it starts and ends, what it was given (arguments and environment), its
// console, its heap, run-time failures and requests to stop.
//
// Backend: StartRunTime, EndProcess, ArgumentCount, Argument, ArgumentFits, EnvValue, and
// WriteStandardOutput (shared/console_buffer.cc over the backend's WriteConsoleBytes for the
// backends that hold output back, drives/console.cc for OS2 and DPMI). Shared: RaiseRunFailure
// (run_failure.cc), HeapInUse (allocation_wrapper.cc), StopRequested, HeapMeterSample and
// FindSourcePosition (build_traits.cc, from the backend's kTraits).
#pragma once

#include <cstdint>

#include "text/text.h"

namespace hatchlet {

// Called when the program meets a run-time failure (a fault, heap exhaustion); it must end the
// process. It may run in a signal handler, so it allocates nothing and uses no stdio.
using FailureHandler = void (*)(int32_t error_code, uint32_t failure_address);

// Brings the run time up: standard handles, failure traps, the command line.
void StartRunTime(int argc, char** argv, FailureHandler on_failure);
// Reports a run-time failure raised by the program itself (heap exhaustion).
[[noreturn]] void RaiseRunFailure(int32_t error_code, const void* code_address);
// Lets go of a held flag file, writes out buffered console output and ends the process with the
// exit code.
[[noreturn]] void EndProcess(int32_t exit_code);

// True once the run was asked to stop (on the host: SIGTERM, SIGHUP or SIGINT, unless they were
// ignored when the program started). A processor running then is passed the request and waited
// for; the driver stops at its next step. Builds without such requests never see one.
bool StopRequested();

int ArgumentCount();
// Argument 0 is the full path of the program file, "" (and not fitting) where the system cannot
// tell it; an index past the count gives "".
ShortStr Argument(int index);
// False when the argument was longer than 255 bytes, so that Argument gives it cut: a cut name
// names some other file and is never used.
bool ArgumentFits(int index);

// The value of an environment variable; empty when it is not set.
ShortStr EnvValue(const ShortStr& name);

// Writes bytes to standard output; failures are dropped silently.
void WriteStandardOutput(const uint8_t* bytes, int count);

// Bytes in heap blocks that the program holds, each block counted by the build's block rule.
int32_t HeapInUse();
// The leak meter's sample, which grows as the program takes heap memory: HeapInUse in builds
// that count their blocks; in a build that can only see its free heap, the free heap bytes
// negated, so that the difference of two samples reads the same way in every build.
int32_t HeapMeterSample();
// The source file and line of a failure address, where the build knows them.
bool FindSourcePosition(uint32_t address, ShortStr& file, int32_t& line);

}  // namespace hatchlet
