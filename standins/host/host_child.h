// Child programs of a stand-in system on the host.
#pragma once

#include <cstdint>

namespace standin {

struct ChildEnd {
  bool exited;  // false when a signal ended it
  int code;     // its exit status when it exited
  int signal;   // the signal that ended it otherwise
};

// Starts the program (a DOS-style name; no search path is tried) with the arguments and the
// environment, inheriting the current directory and the standard handles, and waits for it.
// 0 or the error number of the failed start.
uint32_t RunChild(const char* program, char* const argv[], char* const envp[], ChildEnd& end);

}  // namespace standin
