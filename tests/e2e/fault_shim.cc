// A fault injector for the dynamically linked program (hatchlet-dynamic), preloaded with
// LD_PRELOAD and told by HATCHLET_FAULT which call to fail:
//   lock=ENOLCK, lock=EINVAL  every fcntl lock request (a file system without locks)
//   date=EIO                  every futimens and utimensat (a failing disk)
// Every other call goes on to the C library.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace {

// The errno that the fault named for `what` gives, or 0 when that call is left alone.
int FaultOf(const char* what) {
  const char* fault = getenv("HATCHLET_FAULT");
  size_t n = strlen(what);
  if (fault == nullptr || strncmp(fault, what, n) != 0 || fault[n] != '=') return 0;
  const char* name = fault + n + 1;
  if (strcmp(name, "ENOLCK") == 0) return ENOLCK;
  if (strcmp(name, "EINVAL") == 0) return EINVAL;
  if (strcmp(name, "EIO") == 0) return EIO;
  return 0;
}

bool IsLockRequest(int cmd) {
  return cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW || cmd == F_OFD_GETLK || cmd == F_SETLK ||
         cmd == F_SETLKW || cmd == F_GETLK;
}

using Fcntl = int (*)(int, int, ...);

int ForwardFcntl(const char* symbol, int fd, int cmd, void* arg) {
  if (IsLockRequest(cmd)) {
    if (int e = FaultOf("lock")) {
      errno = e;
      return -1;
    }
  }
  static Fcntl next[2] = {};
  int which = strcmp(symbol, "fcntl") == 0 ? 0 : 1;
  if (next[which] == nullptr) next[which] = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, symbol));
  return next[which](fd, cmd, arg);
}

}  // namespace

extern "C" {

int fcntl(int fd, int cmd, ...) {
  va_list args;
  va_start(args, cmd);
  void* arg = va_arg(args, void*);
  va_end(args);
  return ForwardFcntl("fcntl", fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...) {
  va_list args;
  va_start(args, cmd);
  void* arg = va_arg(args, void*);
  va_end(args);
  return ForwardFcntl("fcntl64", fd, cmd, arg);
}

int futimens(int fd, const struct timespec times[2]) {
  if (int e = FaultOf("date")) {
    errno = e;
    return -1;
  }
  using Futimens = int (*)(int, const struct timespec*);
  static auto next = reinterpret_cast<Futimens>(dlsym(RTLD_NEXT, "futimens"));
  return next(fd, times);
}

int utimensat(int dirfd, const char* path, const struct timespec times[2], int flags) {
  if (int e = FaultOf("date")) {
    errno = e;
    return -1;
  }
  using Utimensat = int (*)(int, const char*, const struct timespec*, int);
  static auto next = reinterpret_cast<Utimensat>(dlsym(RTLD_NEXT, "utimensat"));
  return next(dirfd, path, times, flags);
}

}  // extern "C"
