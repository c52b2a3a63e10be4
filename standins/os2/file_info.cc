// DosQueryHType, DosQueryFileInfo and DosSetFileInfo on the host. A host FIFO or socket is a
// pipe, a host device node a character device. The host keeps no creation date, so the date of
// the last write stands in for it, and it keeps no attributes but read-only, which are reported
// and not set.
#include <cstring>

#include "standins/host/error_numbers.h"
#include "standins/host/host_files.h"
#include "standins/os2/os2_standin.h"

// Answers questions about an open handle and changes its times by passing the handle, as an int,
// to the host layer and turning the result into OS/2 structures and return codes. The two
// information calls take FIL_STANDARD alone and check first the level, then the buffer size, so
// that a refused call touches neither the host nor the caller's buffer. Dates go out through
// PackDate and come in through UnpackDate. No state is kept between calls.
APIRET DosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr) {
  standin::HandleInfo info{};
  uint32_t error = standin::QueryHandleKind(static_cast<int>(hFile), info);
  if (error != standin::kNoError) return ERROR_INVALID_HANDLE;
  ULONG type = HANDTYPE_FILE;
  ULONG attributes = 0;
  if (info.kind == standin::HandleKind::kPipe) type = HANDTYPE_PIPE;
  if (info.kind == standin::HandleKind::kDevice) {
    type = HANDTYPE_DEVICE;
    attributes = DEVINFO_CHARACTER;
    if (info.terminal) attributes |= DEVINFO_STDIN | DEVINFO_STDOUT;
    if (info.null_device) attributes |= DEVINFO_NUL;
  }
  if (pType != nullptr) *pType = type;
  if (pAttr != nullptr) *pAttr = attributes;
  return NO_ERROR;
}

APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf) {
  if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if (cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
  standin::FoundEntry entry{};
  uint32_t error = standin::DescribeOpenFile(static_cast<int>(hf), entry);
  if (error != standin::kNoError) return os2_standin::FromHost(error);
  auto* status = static_cast<FILESTATUS3*>(pInfo);
  std::memset(status, 0, sizeof *status);
  os2_standin::PackDate(entry.modified, status->fdateLastWrite, status->ftimeLastWrite);
  os2_standin::PackDate(entry.accessed, status->fdateLastAccess, status->ftimeLastAccess);
  status->fdateCreation = status->fdateLastWrite;
  status->ftimeCreation = status->ftimeLastWrite;
  status->cbFile = static_cast<ULONG>(entry.size);
  // Rounds the size up to whole blocks of 4096 bytes: 1 gives 4096, 4096 stays 4096, 4097 gives
  // 8192, and an empty file stays at 0.
  status->cbFileAlloc = static_cast<ULONG>((entry.size + 4095) / 4096 * 4096);
  status->attrFile = entry.attributes;
  return NO_ERROR;
}

APIRET DosSetFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf) {
  if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if (cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_INVALID_PARAMETER;
  const auto* status = static_cast<const FILESTATUS3*>(pInfo);
  standin::LocalTime accessed{};
  standin::LocalTime written{};
  // A false result marks this time as not given: a null pointer then goes to SetFileTimes in its
  // place. When neither time is given the call succeeds without reaching the host.
  bool set_accessed =
      os2_standin::UnpackDate(status->fdateLastAccess, status->ftimeLastAccess, accessed);
  bool set_written =
      os2_standin::UnpackDate(status->fdateLastWrite, status->ftimeLastWrite, written);
  if (!set_accessed && !set_written) return NO_ERROR;
  uint32_t error = standin::SetFileTimes(static_cast<int>(hf), set_accessed ? &accessed : nullptr,
                                         set_written ? &written : nullptr);
  // Mapped by hand because FromHost would hand this number through as it is.
  if (error == standin::kInvalidParameter) return ERROR_INVALID_PARAMETER;
  return os2_standin::FromHost(error);
}
