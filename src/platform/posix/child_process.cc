// Running the command interpreter: /bin/sh -c COMMAND, standard output to /dev/null,
// standard input and error inherited, SIGPIPE back to its default in the child.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/backend.h"
#include "platform/posix/posix_internal.h"

extern char** environ;

namespace hatchlet {
namespace {

constexpr char kShell[] = "/bin/sh";
// What a child that never started, or that a signal ended, reports.
constexpr int32_t kNotStarted = -1;
constexpr int32_t kSignalBase = 128;

int32_t child_exit_code = 0;

// Returns 0 or the error number of the failed start; on success `status` is the wait status.
int SpawnAndWait(const char* command, int& status) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return ENOMEM;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return ENOMEM;
  }
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&empty);
  int error = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (error == 0) error = posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (error == 0) error = posix_spawnattr_setsigmask(&attributes, &empty);
  if (error == 0) {
    error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  pid_t pid = -1;
  if (error == 0) {
    char* argv[] = {const_cast<char*>(kShell), const_cast<char*>("-c"), const_cast<char*>(command),
                    nullptr};
    error = posix_spawn(&pid, kShell, &actions, &attributes, argv, environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return error;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

int32_t PlatformStatus = 0;

int MaxCommandLength() { return ShortStr::kCapacity; }

void RunCommandInterpreter(const ShortStr& command) {
  backend::FlushStandardOutput();
  child_exit_code = kNotStarted;
  char text[ShortStr::kCapacity + 1];
  for (int i = 1; i <= command.Length(); ++i) {
    if (command[i] == 0) {  // the shell would never see what follows a NUL byte
      PlatformStatus = EINVAL;
      return;
    }
    text[i - 1] = static_cast<char>(command[i]);
  }
  text[command.Length()] = '\0';
  int status = 0;
  PlatformStatus = SpawnAndWait(text, status);
  if (PlatformStatus != 0) return;
  if (WIFEXITED(status)) {
    child_exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    child_exit_code = kSignalBase + WTERMSIG(status);
  }
}

int32_t ChildExitCode() { return child_exit_code; }

}  // namespace hatchlet
