// Held names as abstract UNIX socket addresses. A holder listens on its socket, so that NameHeld
// can ask by connecting, which leaves the name with its holder; the connection is never taken
// up and goes when the holder's socket does.
#include "platform/standins/host/host_held_names.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include "platform/standins/host/error_numbers.h"

namespace standin {
namespace {

// Room for the name after the leading NUL of an abstract address.
constexpr size_t kRoom = sizeof(sockaddr_un::sun_path) - 1;
constexpr size_t kHashDigits = 16;

uint64_t Fnv1a(const char* s) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (; *s != '\0'; ++s) h = (h ^ static_cast<uint8_t>(*s)) * 0x100000001B3ull;
  return h;
}

// The address of the name; a name too long for it keeps its start and ends in a hash of the whole.
socklen_t AddressOf(const char* name, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  size_t length = std::strlen(name);
  if (length <= kRoom) {
    std::memcpy(address.sun_path + 1, name, length);
  } else {
    size_t kept = kRoom - 1 - kHashDigits;
    std::memcpy(address.sun_path + 1, name, kept);
    address.sun_path[1 + kept] = '#';
    uint64_t h = Fnv1a(name);
    for (size_t i = 0; i < kHashDigits; ++i) {
      address.sun_path[kRoom - i] = "0123456789ABCDEF"[h & 0xF];
      h >>= 4;
    }
    length = kRoom;
  }
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

}  // namespace

int HoldName(const char* name, uint32_t& error) {
  sockaddr_un address;
  socklen_t length = AddressOf(name, address);
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    error = ErrorFromErrno(errno, kNotEnoughMemory);
    return -1;
  }
  if (bind(s, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    error = errno == EADDRINUSE ? kSharingViolation : ErrorFromErrno(errno, kNotEnoughMemory);
    close(s);
    return -1;
  }
  listen(s, 0);  // a holder that cannot listen is still found by NameHeld's second test
  error = kNoError;
  return s;
}

bool NameHeld(const char* name) {
  sockaddr_un address;
  socklen_t length = AddressOf(name, address);
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) return false;
  int r;
  do {
    r = connect(s, reinterpret_cast<const sockaddr*>(&address), length);
  } while (r != 0 && errno == EINTR);
  // A full backlog of a listening holder answers EAGAIN.
  bool held = r == 0 || errno == EAGAIN || errno == EINPROGRESS;
  close(s);
  if (held) return true;
  s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  held = bind(s, reinterpret_cast<const sockaddr*>(&address), length) != 0 && errno == EADDRINUSE;
  close(s);
  return held;
}

void ReleaseName(int handle) {
  if (handle >= 0) close(handle);
}

}  // namespace standin
