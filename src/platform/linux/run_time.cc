// Start and end of the process and the command line.
#include <unistd.h>

#include <climits>

#include "platform/backend.h"
#include "platform/linux/linux_internal.h"
#include "platform/linux/standard_handles.h"

namespace hatchlet {
namespace {

CommandLine arguments;
ShortStr program_path;
bool program_path_fits = false;

// Only the kernel knows the program file: argv[0] is whatever the caller wrote (a bare name found
// along PATH, relative to a directory it has left), so without /proc the path stays unknown.
void ReadProgramPath() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  if (n <= 0) return;
  program_path = ShortStr(path, static_cast<size_t>(n));  // if cut, only seen as too long
  program_path_fits = n <= ShortStr::kCapacity;
}

}  // namespace

void StartRunTime(int argc, char** argv, FailureHandler on_failure) {
  backend::on_failure = on_failure;
  lnx::OccupyClosedStandardHandles();
  lnx::StartSignals();
  lnx::StartFaultTrap();
  lnx::StartConsole();
  lnx::StartClock();
  arguments = {backend::kTraits.command_line, argc > 0 ? argv + 1 : nullptr, nullptr,
               static_cast<size_t>(argc > 0 ? argc - 1 : 0)};
  ReadProgramPath();
}

void EndProcess(int32_t exit_code) {
  ReleaseHeldFlag();
  backend::FlushStandardOutput();
  // _exit runs no atexit handlers or destructors, so held-back output has to be flushed before it.
  _exit(exit_code);
}

int ArgumentCount() { return CountItems(arguments); }

ShortStr Argument(int index) { return index == 0 ? program_path : ItemAt(arguments, index); }

bool ArgumentFits(int index) {
  return index == 0 ? program_path_fits : ItemFitsAt(arguments, index);
}

}  // namespace hatchlet
