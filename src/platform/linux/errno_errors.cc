// Host errno values as DOS and OS/2 error numbers.
#include "platform/linux/errno_errors.h"

#include <errno.h>

namespace hatchlet::lnx {

int32_t DosErrorOfErrno(int e, int32_t fallback) {
  using namespace errors;  // NOLINT(build/namespaces): the table's names, case by case
  switch (e) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ELOOP:
      return kPathNotFound;
    case ENAMETOOLONG:
      return kNameTooLong;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kAccessDenied;
    case EBADF:
      return kInvalidHandle;
    case EEXIST:
      return kFileExists;
    case ENOMEM:
      return kNotEnoughMemory;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    case ENOEXEC:
      return kBadExeFormat;
    default:
      return fallback;
  }
}

}  // namespace hatchlet::lnx
