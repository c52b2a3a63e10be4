// Running the command interpreter: COMSPEC with the tail "/c " + command + " >NUL", started by
// DosExecPgm synchronously with the argument strings "path", zero byte, tail, two zero bytes.
#include "platform/drives/drives.h"
#include "platform/os2/os2_internal.h"

namespace hatchlet {
namespace {

// What a child that never started, or that ended abnormally, reports.
constexpr int32_t kNotStarted = -1;
constexpr int32_t kAbnormalEnd = -1;

}  // namespace

// The system takes a longer line; the program holds no longer text.
const int backend::kLongestInterpreterTail = ShortStr::kCapacity;
const int backend::kLongestInterpreterPath = ShortStr::kCapacity;

// DosExecPgm runs it synchronously: nothing can stop it.
bool ProcessorLimitHonoured() { return false; }

ProcessorEnd RunCommandInterpreter(const ShortStr& command, const ProcessorValues&,
                                   const ProcessorLimit&) {
  ProcessorEnd end{kNotStarted, os2::StatusOf(ERROR_INVALID_PARAMETER), false, {}};
  backend::InterpreterCall call;
  if (!backend::PrepareInterpreterCall(command, backend::kLongestInterpreterPath, call)) return end;
  char arguments[sizeof call.program + sizeof call.tail + 1];
  int n = 0;
  for (const char* p = call.program; *p != '\0'; ++p) arguments[n++] = *p;
  arguments[n++] = '\0';
  for (const char* p = call.tail; *p != '\0'; ++p) arguments[n++] = *p;
  arguments[n++] = '\0';
  arguments[n] = '\0';
  char failed_name[CCHMAXPATH];
  RESULTCODES result{};
  APIRET rc = DosExecPgm(failed_name, sizeof failed_name, EXEC_SYNC, arguments, nullptr, &result,
                         call.program);
  end.start_error = os2::StatusOf(rc);
  if (rc != NO_ERROR) return end;
  end.exit_code =
      result.codeTerminate == TC_EXIT ? static_cast<int32_t>(result.codeResult) : kAbnormalEnd;
  return end;
}

}  // namespace hatchlet
