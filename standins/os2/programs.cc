// DosExecPgm, DosExit and DosSleep on the host. A child is a host program; it gets the first
// argument string as its name and the command tail, when there is one, as its one argument, so
// that the tail reaches it unchanged.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "standins/host/error_numbers.h"
#include "standins/host/host_child.h"
#include "standins/os2/os2_standin.h"

namespace {

// How OS/2 reports a child that a host signal ended: a fault is an exception of a 32-bit
// program, anything else ends it the way DosKillProcess would.
ULONG TerminationOf(int signo) {
  switch (signo) {
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
    case SIGABRT:
    case SIGTRAP:
      return TC_EXCEPTION;
    default:
      return TC_KILLPROCESS;
  }
}

}  // namespace

APIRET DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG execFlag, PCSZ pArg, PCSZ pEnv,
                  RESULTCODES* pRes, PCSZ pName) {
  if (execFlag != EXEC_SYNC) return ERROR_INVALID_PARAMETER;  // only synchronous starts here
  char* argv[3] = {const_cast<char*>(pName), nullptr, nullptr};
  if (pArg != nullptr) {
    argv[0] = const_cast<char*>(pArg);
    const char* tail = pArg + std::strlen(pArg) + 1;
    if (*tail != '\0') argv[1] = const_cast<char*>(tail);
  }
  PCSZ env = pEnv != nullptr ? pEnv : os2_standin::ProcessBlock().pib_pchenv;
  std::vector<char*> envp;
  for (PCSZ e = env; *e != '\0'; e += std::strlen(e) + 1) envp.push_back(const_cast<char*>(e));
  envp.push_back(nullptr);
  standin::ChildEnd end;
  uint32_t error = standin::RunChild(pName, argv, envp.data(), end);
  if (error != standin::kNoError) {
    if (pObjname != nullptr && cbObjname > 0) {
      std::strncpy(pObjname, pName, static_cast<size_t>(cbObjname) - 1);
      pObjname[cbObjname - 1] = '\0';
    }
    return os2_standin::FromHost(error);
  }
  *pRes = end.exited ? RESULTCODES{TC_EXIT, static_cast<ULONG>(end.code)}
                     : RESULTCODES{TerminationOf(end.signal), 0};
  return NO_ERROR;
}

void DosExit(ULONG, ULONG result) { _exit(static_cast<int>(result)); }

APIRET DosSleep(ULONG msec) {
  struct timespec wait = {static_cast<time_t>(msec / 1000),
                          static_cast<long>(msec % 1000) * 1000000};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
  return NO_ERROR;
}
