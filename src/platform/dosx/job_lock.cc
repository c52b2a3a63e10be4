// Job locks: "<flag file>.lock", opened by this run alone (sharing mode "deny all") and deleted
// when the job is done. A run that finds it held elsewhere gives its time slices away and tries
// again. A run that dies leaves the file behind unheld, and the next run takes it over.
#include "platform/backend.h"
#include "platform/dosx/dosx_internal.h"

namespace hatchlet {
namespace {

constexpr char kSuffix[] = ".lock";
constexpr uintptr_t kErrFileNotFound = 0x02;
constexpr uintptr_t kErrSharingViolation = 0x20;
constexpr int kSlicesPerRetry = 5;

bool held = false;
uint16_t lock_handle = 0;
dosx::CName lock_path;

// Opens the lock file for this run alone; false with DOS's error number in `error`.
bool OpenAlone(uintptr_t& error) {
  DosRegisters r;
  r.eax = dosx::Ax(0x3D, kAccessReadWrite | kShareDenyAll | kNoInherit);
  r.edx = reinterpret_cast<uintptr_t>(lock_path);
  if (!dosx::Dos(r)) {
    error = dosx::Word16(r.eax);
    return false;
  }
  lock_handle = dosx::Word16(r.eax);
  return true;
}

bool CreateAndClose() {
  DosRegisters r;
  r.eax = dosx::Ax(0x3C, 0);
  r.ecx = 0;
  r.edx = reinterpret_cast<uintptr_t>(lock_path);
  if (!dosx::Dos(r)) return false;
  uintptr_t handle = r.eax;
  r = DosRegisters();
  r.eax = dosx::Ax(0x3E, 0);
  r.ebx = handle;
  dosx::Dos(r);
  return true;
}

void Wait() {
  for (int i = 0; i < kSlicesPerRetry; ++i) {
    DosRegisters r;
    r.eax = 0x1680;
    Int2F(r);
  }
}

}  // namespace

bool LockJob(const ShortStr& flagname) {
  UnlockJob();
  // Two spellings of one flag file must meet at one lock.
  ShortStr path = FullPath(flagname);
  if (path.Empty() || !path.Append(kSuffix) || !dosx::ToCName(path, lock_path)) return false;
  for (;;) {
    uintptr_t error = 0;
    if (OpenAlone(error)) {
      held = true;
      return true;
    }
    // Creating it needs no sharing mode: the open that follows decides who holds it.
    if (error == kErrFileNotFound) {
      if (!CreateAndClose()) return false;
      continue;
    }
    if (error != kErrSharingViolation) return false;
    Wait();
  }
}

void UnlockJob() {
  if (!held) return;
  held = false;
  DosRegisters r;
  r.eax = dosx::Ax(0x3E, 0);
  r.ebx = lock_handle;
  dosx::Dos(r);
  // Refused while a waiting run holds the file already; that run deletes it in its turn.
  r = DosRegisters();
  r.eax = dosx::Ax(0x41, 0);
  r.edx = reinterpret_cast<uintptr_t>(lock_path);
  dosx::Dos(r);
}

}  // namespace hatchlet
