// spawn_floor [N [COMMAND]]: runs `/bin/sh -c COMMAND` (COMMAND `true` unless given) N times
// (default 1), one after the other, with its standard output sent to /dev/null, and waits for
// each: the least that any program which starts N fileecho processors through the shell must
// spend, to compare Hatchlet's one-job and day's-work rows against.
// spawn_floor --direct N PROGRAM: the same with PROGRAM started itself, without the shell: the
// least for a program that starts N processors named by their path.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

int main(int argc, char** argv) {
  bool direct = argc > 1 && std::strcmp(argv[1], "--direct") == 0;
  if (direct) {
    --argc;
    ++argv;
    if (argc < 3) return 2;
  }
  int n = argc > 1 ? std::atoi(argv[1]) : 1;
  const char* command = argc > 2 ? argv[2] : "true";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char* shell_argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                        const_cast<char*>(command), nullptr};
  char* direct_argv[] = {const_cast<char*>(command), nullptr};
  const char* program = direct ? command : "/bin/sh";
  char** child_argv = direct ? direct_argv : shell_argv;
  for (int i = 0; i < n; ++i) {
    pid_t pid = -1;
    if (posix_spawn(&pid, program, &actions, nullptr, child_argv, environ) != 0) return 1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return 0;
}
