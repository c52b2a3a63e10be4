// The exec step of the processor's child: either /bin/sh -c COMMAND, or the plain command's own
// program, started as dash would start it. Everything the child needs is made beforehand, in
// the parent, since the child shares the parent's memory until it execs and may not allocate.
#pragma once

#include "platform/platform.h"
#include "platform/rules/plain_command.h"
#include "text/containers.h"

namespace hatchlet::lnx {

class ProcessorLaunch {
 public:
  // `command` holds no NUL byte; `environment` is the processor's, and outlives the launch.
  ProcessorLaunch(const ShortStr& command, char* const* environment, ProcessorStart how);
  ProcessorLaunch(const ProcessorLaunch&) = delete;
  ProcessorLaunch& operator=(const ProcessorLaunch&) = delete;

  // In the child: execs the processor. When no program can be started, writes on standard error
  // the line that the shell would write and ends with the shell's exit code. System calls only.
  [[noreturn]] void Exec();

 private:
  [[noreturn]] void ExecDirectly();
  void TryExec(char* program, char** argv);

  ProcessorStart how_;
  char text_[ShortStr::kCapacity + 1];
  // The arguments after a spare entry in front, where a file that the system cannot execute
  // gets /bin/sh, as the shell runs it.
  char* argv_[kMaxPlainWords + 2];
  char* const* environment_;
  // Started directly: the environment as dash hands it on, and the entries it writes itself.
  GrowableArray<char*> shell_environment_;
  GrowableArray<char> own_pwd_;
  char ppid_entry_[32];
  const char* search_path_ = kShellDefaultPath;
  // The shell's warning when it cannot tell its current directory.
  char warning_[128];
  size_t warning_length_ = 0;
};

}  // namespace hatchlet::lnx
