// The host side of a stand-in system's process start: what the host handed the process, and the
// running program as a DOS-style name. Both stand-ins build their own process blocks from it.
#pragma once

#include <cstddef>

namespace standin {

struct HostStart {
  int argc;
  char** argv;  // argv[0] is the host's program name
  char** envp;
};

// Captured before main.
const HostStart& Started();
// Counts the starts, so that a stand-in knows when to build its process blocks afresh.
unsigned StartGeneration();
// Starts over with other arguments and an other environment, for tests of a stand-in; the
// arrays must outlive their use.
void RestartWith(int argc, char** argv, char** envp);

// The running program's file as a DOS-style name ("Z:\DIR\PROGRAM"); false when the host cannot
// tell or it does not fit.
bool ProgramName(char* out, size_t size);

}  // namespace standin
