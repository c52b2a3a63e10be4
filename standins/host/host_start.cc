// The process start the stand-ins see: the host's arguments and environment, and what a DOS or
// OS/2 process can count on from the start: open standard handles and no death by a broken pipe.
#include "standins/host/host_start.h"

#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/linux/standard_handles.h"
#include "standins/host/host_paths.h"

extern char** environ;

namespace standin {
namespace {

char* no_arguments[] = {nullptr};
HostStart start = {0, no_arguments, nullptr};
unsigned generation = 1;

// glibc hands the arguments to initialisers as it does to main.
__attribute__((constructor)) void CaptureStart(int argc, char** argv, char** envp) {
  hatchlet::lnx::OccupyClosedStandardHandles();
  // Writing to a pipe nobody reads fails on these systems; it does not end the writer.
  signal(SIGPIPE, SIG_IGN);
  start = {argc, argv != nullptr ? argv : no_arguments, envp != nullptr ? envp : environ};
}

}  // namespace

const HostStart& Started() { return start; }

unsigned StartGeneration() { return generation; }

void RestartWith(int argc, char** argv, char** envp) {
  start = {argc, argv, envp};
  ++generation;
}

bool ProgramName(char* out, size_t size) {
  char host[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", host, sizeof host - 1);
  if (n <= 0) return false;
  host[n] = '\0';
  return DosNameOf(host, out, size);
}

}  // namespace standin
