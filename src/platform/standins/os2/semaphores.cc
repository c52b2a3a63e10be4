// DosCreateMutexSem, DosOpenMutexSem, DosRequestMutexSem, DosReleaseMutexSem and
// DosCloseMutexSem on the host. The owner of a named mutex holds a name of the host
// (host_held_names.h) made from the semaphore's name in upper case, as file names are matched:
// ownership is real between processes, goes with a process however it ends, and another local
// process can at worst make a semaphore look owned. The host cannot tell a release from the end
// of the owner, so a semaphore whose owner ended is simply free again (ERROR_SEM_OWNER_DIED never
// comes), and other processes see a named semaphore while it is owned, not while it is only
// open. Handles, open counts and nested requests are this process's own, so a host child made
// by fork starts without them, as a child of OS/2 does; unnamed semaphores never leave the
// process.
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "platform/standins/host/error_numbers.h"
#include "platform/standins/host/host_held_names.h"
#include "platform/standins/os2/doscalls.h"

namespace {

constexpr char kPrefix[] = "\\SEM32\\";
constexpr size_t kMaxName = 255;
// Keeps the host names of these semaphores apart from other held names.
constexpr char kHostPrefix[] = "os2-sem32:";
constexpr HMTX kFirstHandle = 0x80010001;
constexpr int kSlots = 64;
constexpr ULONG kMaxRequests = 65535;
constexpr long kPollNanoseconds = 10 * 1000 * 1000;

struct Semaphore {
  bool in_use = false;
  bool named = false;
  char host_name[sizeof kHostPrefix + kMaxName] = {};
  ULONG opens = 0;
  ULONG requests = 0;  // nested requests of this process, which owns it while there are any
  int holding = -1;    // the held host name while a named one is owned
};

Semaphore slots[kSlots];
pid_t slots_of = 0;  // the process whose handles the slots hold

// A host child made by fork drops the handles it inherited; the names its parent holds stay
// held, since the parent's sockets stay open.
void ForgetInheritedHandles() {
  if (slots_of == getpid()) return;
  for (Semaphore& s : slots) {
    if (s.in_use) standin::ReleaseName(s.holding);
    s = Semaphore{};
  }
  slots_of = getpid();
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The host name of a semaphore name; false when OS/2 would refuse the name.
bool HostNameOf(PCSZ name, char (&out)[sizeof kHostPrefix + kMaxName]) {
  size_t length = std::strlen(name);
  size_t prefix = sizeof kPrefix - 1;
  if (length <= prefix || length > kMaxName || name[length - 1] == '\\') return false;
  for (size_t i = 0; i < prefix; ++i) {
    if (AsciiUpper(name[i]) != kPrefix[i]) return false;
  }
  if (std::strpbrk(name, "*?\"<>|") != nullptr) return false;
  std::memcpy(out, kHostPrefix, sizeof kHostPrefix - 1);
  for (size_t i = 0; i <= length; ++i) out[sizeof kHostPrefix - 1 + i] = AsciiUpper(name[i]);
  return true;
}

Semaphore* Find(HMTX h) {
  ForgetInheritedHandles();
  if (h < kFirstHandle || h >= kFirstHandle + kSlots) return nullptr;
  Semaphore& s = slots[h - kFirstHandle];
  return s.in_use ? &s : nullptr;
}

HMTX HandleOf(const Semaphore& s) { return kFirstHandle + static_cast<HMTX>(&s - slots); }

Semaphore* FindNamed(const char* host_name) {
  ForgetInheritedHandles();
  for (Semaphore& s : slots) {
    if (s.in_use && s.named && std::strcmp(s.host_name, host_name) == 0) return &s;
  }
  return nullptr;
}

Semaphore* FreeSlot() {
  ForgetInheritedHandles();
  for (Semaphore& s : slots) {
    if (!s.in_use) return &s;
  }
  return nullptr;
}

APIRET FromHost(uint32_t error) {
  return error == standin::kTooManyOpenFiles ? ERROR_TOO_MANY_HANDLES : ERROR_NOT_ENOUGH_MEMORY;
}

// One try at owning it; ERROR_TIMEOUT while another process does.
APIRET TakeOwnership(Semaphore& s) {
  if (s.named) {
    uint32_t error = standin::kNoError;
    int holding = standin::HoldName(s.host_name, error);
    if (holding < 0) return error == standin::kSharingViolation ? ERROR_TIMEOUT : FromHost(error);
    s.holding = holding;
  }
  s.requests = 1;
  return NO_ERROR;
}

bool TimeLeft(const struct timespec& start, ULONG timeout) {
  if (timeout == SEM_INDEFINITE_WAIT) return true;
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  long long elapsed_ms =
      (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
  return elapsed_ms < static_cast<long long>(timeout);
}

}  // namespace

APIRET DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL32 fState) {
  if (phmtx == nullptr || (flAttr & ~DC_SEM_SHARED) != 0) return ERROR_INVALID_PARAMETER;
  Semaphore fresh;
  if (pszName != nullptr) {
    if (!HostNameOf(pszName, fresh.host_name)) return ERROR_INVALID_NAME;
    fresh.named = true;
    if (FindNamed(fresh.host_name) != nullptr) return ERROR_DUPLICATE_NAME;
  }
  Semaphore* slot = FreeSlot();
  if (slot == nullptr) return ERROR_TOO_MANY_HANDLES;
  if (fState) {
    APIRET rc = TakeOwnership(fresh);
    if (rc != NO_ERROR) return rc == ERROR_TIMEOUT ? ERROR_DUPLICATE_NAME : rc;
  } else if (fresh.named && standin::NameHeld(fresh.host_name)) {
    return ERROR_DUPLICATE_NAME;
  }
  fresh.in_use = true;
  fresh.opens = 1;
  *slot = fresh;
  *phmtx = HandleOf(*slot);
  return NO_ERROR;
}

APIRET DosOpenMutexSem(PCSZ pszName, PHMTX phmtx) {
  if (phmtx == nullptr) return ERROR_INVALID_PARAMETER;
  Semaphore* s = nullptr;
  if (pszName == nullptr) {
    s = Find(*phmtx);
    if (s == nullptr) return ERROR_INVALID_HANDLE;
  } else {
    if (*phmtx != 0) return ERROR_INVALID_PARAMETER;
    char host_name[sizeof kHostPrefix + kMaxName];
    if (!HostNameOf(pszName, host_name)) return ERROR_INVALID_NAME;
    s = FindNamed(host_name);
    if (s == nullptr) {
      if (!standin::NameHeld(host_name)) return ERROR_SEM_NOT_FOUND;
      s = FreeSlot();
      if (s == nullptr) return ERROR_TOO_MANY_HANDLES;
      *s = Semaphore{true, true, {}, 0, 0, -1};
      std::memcpy(s->host_name, host_name, sizeof host_name);
    }
  }
  if (s->opens == kMaxRequests) return ERROR_TOO_MANY_OPENS;
  ++s->opens;
  *phmtx = HandleOf(*s);
  return NO_ERROR;
}

APIRET DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout) {
  Semaphore* s = Find(hmtx);
  if (s == nullptr) return ERROR_INVALID_HANDLE;
  if (s->requests > 0) {
    if (s->requests == kMaxRequests) return ERROR_TOO_MANY_SEM_REQUESTS;
    ++s->requests;
    return NO_ERROR;
  }
  struct timespec start {};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    APIRET rc = TakeOwnership(*s);
    if (rc != ERROR_TIMEOUT || ulTimeout == SEM_IMMEDIATE_RETURN || !TimeLeft(start, ulTimeout)) {
      return rc;
    }
    struct timespec pause = {0, kPollNanoseconds};
    nanosleep(&pause, nullptr);
  }
}

APIRET DosReleaseMutexSem(HMTX hmtx) {
  Semaphore* s = Find(hmtx);
  if (s == nullptr) return ERROR_INVALID_HANDLE;
  if (s->requests == 0) return ERROR_NOT_OWNER;
  if (--s->requests == 0) {
    standin::ReleaseName(s->holding);
    s->holding = -1;
  }
  return NO_ERROR;
}

APIRET DosCloseMutexSem(HMTX hmtx) {
  Semaphore* s = Find(hmtx);
  if (s == nullptr) return ERROR_INVALID_HANDLE;
  if (s->requests > 0) return ERROR_SEM_BUSY;
  if (--s->opens == 0) *s = Semaphore{};
  return NO_ERROR;
}
