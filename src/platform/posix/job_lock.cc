// Job locks: a UNIX socket bound to an abstract name made from the flag file's full path. The
// name is the lock: binding it fails while another process holds it, and it goes with the
// socket when the job is done or the process ends, however that happens. No file is created,
// and nothing waits. Abstract names live in the network namespace, which every run shares.
#include <errno.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include "platform/backend.h"

namespace hatchlet {
namespace {

int lock_socket = -1;

}  // namespace

bool LockJob(const ShortStr& full_flag_path) {
  UnlockJob();
  ShortStr name = backend::JobLockName("hatchlet-job-", full_flag_path, false);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  static_assert(sizeof address.sun_path > 1 + 13 + 32, "room for the lock's name");
  address.sun_path[0] = '\0';  // an abstract name, not a file
  std::memcpy(address.sun_path + 1, name.Bytes(), static_cast<size_t>(name.Length()));
  auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.Length());
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return true;  // no lock to be had: the job goes on without one
  if (bind(s, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
    lock_socket = s;
    return true;
  }
  int error = errno;
  close(s);
  return error != EADDRINUSE;
}

void UnlockJob() {
  if (lock_socket < 0) return;
  close(lock_socket);
  lock_socket = -1;
}

}  // namespace hatchlet
