// Running the fileecho processor.
//
// Backend: RunCommandInterpreter, ProcessorLimitHonoured; MaxCommandLength and HowProcessorStarts
// (drives/drive_systems.cc for W32, OS2 and DPMI). Shared: PlatformStatus (system_calls.cc), which
// the file searches set (FileDate, files.h).
#pragma once

#include <cstdint>

#include "platform/errors.h"
#include "text/text.h"

namespace hatchlet {

// The longest command the build's interpreter receives whole.
int MaxCommandLength();

// The job's values, each under the name of its variable, which the host build puts in the
// processor's environment (HATCHLET_DESCRIPTION, ...), so that a runstring can quote them where a
// macro would hand them to the shell raw; a value that holds a NUL byte, which the environment
// cannot carry whole, keeps the processor from starting. The other builds hand the processor
// their environment as it is.
struct ProcessorVariable {
  const char* name = nullptr;
  ShortStr value;
};
struct ProcessorValues {
  static constexpr int kMost = 8;
  ProcessorVariable variables[kMost];
  int count = 0;
};

enum class ProcessorStart : uint8_t { kInterpreter, kDirect };
// How the build starts this expanded command: through its command interpreter, or directly.
// The host build starts a command directly when /bin/sh would read nothing in it but words
// (rules/plain_command.h), and then as the shell would start it; the other builds always use
// their interpreter.
ProcessorStart HowProcessorStarts(const ShortStr& command);
// How a start of the processor ended: its exit code and the error of its start, in one value.
struct ProcessorEnd {
  // The child's exit code; non-zero when it failed, ended abnormally or never started.
  int32_t exit_code = 0;
  // The system's error when it could not be started; nothing when it ran.
  SystemError start_error;
  // Stopped at its time limit (with exit_code non-zero): a failure whatever it had done.
  bool timed_out = false;
  // The host build: the signal that ended it ("SIGKILL"; its exit code is then 128 + its
  // number); empty otherwise.
  ShortStr signal;
};
// How long a start may run: none, or `seconds` from its start; then it is asked to end with
// everything it started, and made to end `grace_seconds` later (the builds whose interpreter
// cannot be asked end it at once). The run counts in minutes; the tests in seconds.
struct ProcessorLimit {
  int32_t seconds = 0;  // 0: no limit
  int32_t grace_seconds = 30;
};
// Whether the build takes a ProcessorLimit: the OS2 and DPMI builds start their interpreter
// synchronously and cannot stop it.
bool ProcessorLimitHonoured();
// Runs the command as HowProcessorStarts says, with its standard output discarded, and waits for
// it to end. A stop request that came before it starts keeps it from starting. The OS2 and DPMI
// builds start it synchronously and take no limit.
ProcessorEnd RunCommandInterpreter(const ShortStr& command, const ProcessorValues& job = {},
                                   const ProcessorLimit& limit = {});
// What the last file search told: nothing failed, or the system's error.
extern SystemError PlatformStatus;

}  // namespace hatchlet
