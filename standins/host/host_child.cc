// Child programs on the host: posix_spawn and a wait, with SIGPIPE back at its default, since
// only this process ignores it.
#include "standins/host/host_child.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "standins/host/error_numbers.h"
#include "standins/host/host_paths.h"

namespace standin {

// Resolves the DOS-style name, starts that host file and blocks until it ends, so one call spans
// the child's whole life. An empty, missing or directory name is turned into an error number
// before anything is spawned; afterwards the wait status is split into an exit code or a signal.
uint32_t RunChild(const char* program, char* const argv[], char* const envp[], ChildEnd& end) {
  end = {false, 0, 0};
  if (program[0] == '\0') return kFileNotFound;
  char host[kMaxName];
  uint32_t error = ResolveName(program, host, sizeof host);
  if (error != kNoError) return error;
  struct stat st {};
  if (stat(host, &st) != 0) return DosErrorOfErrno(errno, kFileNotFound);
  if (S_ISDIR(st.st_mode)) return kAccessDenied;

  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return kNotEnoughMemory;
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&empty);
  int e = posix_spawnattr_setsigdefault(&attributes, &defaults);
  // A blocked mask survives exec as an ignored signal does; the empty one keeps the child from
  // starting with signals this thread has blocked.
  if (e == 0) e = posix_spawnattr_setsigmask(&attributes, &empty);
  if (e == 0)
    e = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  if (e == 0) e = posix_spawn(&pid, host, nullptr, &attributes, argv, envp);
  posix_spawnattr_destroy(&attributes);
  if (e != 0) return DosErrorOfErrno(e, kAccessDenied);
  int status = 0;
  // A signal handled here can interrupt the wait, and leaving then would lose the child's status.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return kInvalidHandle;
  }
  if (WIFEXITED(status)) {
    end = {true, WEXITSTATUS(status), 0};
  } else {
    end = {false, 0, WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL};
  }
  return kNoError;
}

}  // namespace standin
