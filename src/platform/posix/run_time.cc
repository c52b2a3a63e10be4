// Start and end of the process, the command line and the build's identity.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/backend.h"
#include "platform/posix/posix_internal.h"

namespace hatchlet {
namespace {

int arg_count = 0;
char** arg_values = nullptr;
ShortStr program_path;
bool program_path_fits = false;

// A closed standard handle would be handed to the next file opened, and console output
// would then land in that file.
void OccupyClosedStandardHandles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    int null_fd = open("/dev/null", O_RDWR);
    if (null_fd != -1 && null_fd != fd) close(null_fd);
  }
}

void ReadProgramPath(const char* argv0) {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  if (n > 0 && static_cast<size_t>(n) < sizeof path) {
    program_path = ShortStr(path, static_cast<size_t>(n));
    program_path_fits = n <= ShortStr::kCapacity;
    return;
  }
  program_path_fits =
      std::strlen(argv0) <= ShortStr::kCapacity && FullPathFits(ShortStr(argv0), program_path);
}

}  // namespace

void StartRunTime(int argc, char** argv, FailureHandler on_failure) {
  backend::on_failure = on_failure;
  OccupyClosedStandardHandles();
  posix::StartSignals();
  posix::StartFaultTrap();
  posix::StartConsole();
  posix::StartClock();
  arg_count = argc > 0 ? argc - 1 : 0;
  arg_values = argv;
  ReadProgramPath(argc > 0 ? argv[0] : "");
}

void EndProcess(int32_t exit_code) {
  backend::FlushStandardOutput();
  _exit(exit_code);
}

ShortStr BuildTag() { return "LNX"; }

int ArgumentCount() { return arg_count; }

ShortStr Argument(int index) {
  if (index == 0) return program_path;
  if (index < 0 || index > arg_count) return ShortStr();
  return ShortStr(arg_values[index]);
}

bool ArgumentFits(int index) {
  if (index == 0) return program_path_fits;
  if (index < 0 || index > arg_count) return true;
  return std::strlen(arg_values[index]) <= static_cast<size_t>(ShortStr::kCapacity);
}

}  // namespace hatchlet
