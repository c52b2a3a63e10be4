// spawn_floor [N]: runs `/bin/sh -c true` N times (default 1), one after the other, with its
// standard output sent to /dev/null, and waits for each: the least that any program which starts
// N fileecho processors must spend, to compare Hatchlet's one-job and day's-work rows against.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

int main(int argc, char** argv) {
  int n = argc > 1 ? std::atoi(argv[1]) : 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char* child_argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                        const_cast<char*>("true"), nullptr};
  for (int i = 0; i < n; ++i) {
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", &actions, nullptr, child_argv, environ) != 0) return 1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return 0;
}
