// Whether /bin/sh can read a command, asked with `sh -n`, which reads commands and runs none:
// what the shell says on standard error comes back.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/backend.h"

extern char** environ;

namespace hatchlet {

bool CommandSyntaxOk(const ShortStr& command, ShortStr& complaint) {
  backend::CName text;
  // A NUL byte would end the command early: the run never starts such a command at all.
  if (!backend::ToCName(command, text)) return true;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return true;
  char shell[] = "/bin/sh";
  char dash_n[] = "-n";
  char dash_c[] = "-c";
  char* argv[] = {shell, dash_n, dash_c, text, nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0 || dup2(null_fd, STDIN_FILENO) < 0 || dup2(null_fd, STDOUT_FILENO) < 0 ||
        dup2(out[1], STDERR_FILENO) < 0) {
      _exit(0);
    }
    execve(shell, argv, environ);
    _exit(0);  // no shell to ask: nothing is known against the command
  }
  close(out[1]);
  if (pid < 0) {
    close(out[0]);
    return true;
  }
  // Read to the end, so that the shell never waits on a full pipe; the first bytes are kept.
  char said[ShortStr::kCapacity];
  int length = 0;
  for (;;) {
    char part[512];
    ssize_t n = read(out[0], part, sizeof part);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && length < static_cast<int>(sizeof said); ++i)
      said[length++] = part[i];
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  while (length > 0 && (said[length - 1] == '\n' || said[length - 1] == '\r')) --length;
  complaint = ShortStr(said, static_cast<size_t>(length));
  return false;
}

}  // namespace hatchlet
