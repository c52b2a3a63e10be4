// INT 21h file functions on the host: create, open, close, read, write, delete, seek, device
// information, file dates, and the first entry of a directory search into the disk transfer
// area. A handle is a host file descriptor; a host FIFO or device node is a character device,
// as DOS knows no pipes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "standins/dosx/dosx_standin.h"
#include "standins/host/error_numbers.h"
#include "standins/host/host_clock.h"
#include "standins/host/host_files.h"

namespace dosx_standin {
namespace {

DosFindData* transfer_area = nullptr;  // the PSP's tail when none was set

const char* Name(const DosRegisters& r) { return reinterpret_cast<const char*>(r.edx); }
int Handle(const DosRegisters& r) { return static_cast<int>(r.ebx & 0xFFFF); }

void Opened(DosRegisters& r, uint32_t error, int fd, bool inherit) {
  if (error != standin::kNoError) return Fail(r, FromHost(error));
  // Handles go to child programs unless the opener says otherwise.
  if (inherit) fcntl(fd, F_SETFD, 0);
  r.eax = static_cast<uintptr_t>(fd);
  Succeed(r);
}

// The file system keeps local time from 1980 to 2107; other dates are pinned to those ends.
void PackDate(time_t t, uint16_t& date, uint16_t& time) {
  standin::LocalTime lt = standin::LocalTimeOf(t);
  if (lt.year < 1980) lt = {1980, 1, 1, 0, 0, 0, 0, 0};
  if (lt.year > 2107) lt = {2107, 12, 31, 0, 23, 59, 58, 0};
  date = static_cast<uint16_t>((lt.year - 1980) << 9 | lt.month << 5 | lt.day);
  time = static_cast<uint16_t>(lt.hour << 11 | lt.minute << 5 | lt.second / 2);
}

standin::LocalTime UnpackDate(uint16_t date, uint16_t time) {
  return standin::LocalTime{1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F,       0,
                            time >> 11,         (time >> 5) & 0x3F, (time & 0x1F) * 2, 0};
}

constexpr uint32_t kInvalidFunction = 1;
constexpr uint16_t kDriveZ = 25;

}  // namespace

void SetTransferArea(DosRegisters& r) {
  transfer_area = reinterpret_cast<DosFindData*>(r.edx);
  Succeed(r);
}

void Create(DosRegisters& r) {
  standin::OpenRequest request;
  request.access = standin::Access::kReadWrite;
  request.if_exists = standin::IfExists::kReplace;
  request.if_missing = standin::IfMissing::kCreate;
  int fd = -1;
  standin::Opened opened;
  uint32_t error = standin::OpenFile(Name(r), request, fd, opened);
  Opened(r, error, fd, true);
}

void CreateNew(DosRegisters& r) {
  standin::OpenRequest request;
  request.access = standin::Access::kReadWrite;
  request.if_exists = standin::IfExists::kFail;
  request.if_missing = standin::IfMissing::kCreate;
  int fd = -1;
  standin::Opened opened;
  uint32_t error = standin::OpenFile(Name(r), request, fd, opened);
  if (error == standin::kFileExists) return Fail(r, error);  // 50h, which 3Ch never gives
  Opened(r, error, fd, true);
}

void Open(DosRegisters& r) {
  uint8_t mode = Low(r.eax);
  standin::OpenRequest request;
  switch (mode & 0x07) {
    case kAccessRead:
      request.access = standin::Access::kRead;
      break;
    case kAccessWrite:
      request.access = standin::Access::kWrite;
      break;
    case kAccessReadWrite:
      request.access = standin::Access::kReadWrite;
      break;
    default:
      return Fail(r, 0x0C);  // invalid access code
  }
  switch (mode & 0x70) {
    case kShareDenyAll:
      request.share = standin::Share::kDenyAll;
      break;
    case kShareDenyWrite:
      request.share = standin::Share::kDenyWrite;
      break;
    case kShareCompatible:
    case kShareDenyRead:  // not held against others on the host
    case kShareDenyNone:
      request.share = standin::Share::kDenyNone;
      break;
    default:
      return Fail(r, 0x0C);
  }
  int fd = -1;
  standin::Opened opened;
  uint32_t error = standin::OpenFile(Name(r), request, fd, opened);
  Opened(r, error, fd, (mode & kNoInherit) == 0);
}

void Close(DosRegisters& r) {
  uint32_t error = standin::CloseFile(Handle(r));
  if (error != standin::kNoError) return Fail(r, FromHost(error));
  Succeed(r);
}

void Read(DosRegisters& r) {
  uint32_t done = 0;
  uint32_t error = standin::ReadFile(Handle(r), reinterpret_cast<void*>(r.edx),
                                     static_cast<uint32_t>(r.ecx), done);
  if (error != standin::kNoError) return Fail(r, FromHost(error));
  r.eax = done;
  Succeed(r);
}

void Write(DosRegisters& r) {
  int fd = Handle(r);
  if (r.ecx == 0) {
    uint64_t position = 0;
    uint32_t error = standin::SeekFile(fd, 0, SEEK_CUR, position);
    if (error == standin::kNoError) error = standin::SetFileSize(fd, position);
    if (error != standin::kNoError) return Fail(r, FromHost(error));
    r.eax = 0;
    return Succeed(r);
  }
  uint32_t done = 0;
  uint32_t error = standin::WriteFile(fd, reinterpret_cast<const void*>(r.edx),
                                      static_cast<uint32_t>(r.ecx), done);
  // A full disk takes what fits; the short count tells the caller.
  if (error != standin::kNoError && error != standin::kDiskFull) return Fail(r, FromHost(error));
  r.eax = done;
  Succeed(r);
}

void Delete(DosRegisters& r) {
  uint32_t error = standin::DeleteFile(Name(r));
  // A file that another program holds is not deleted.
  if (error == standin::kSharingViolation) error = standin::kAccessDenied;
  if (error != standin::kNoError) return Fail(r, FromHost(error));
  Succeed(r);
}

void Seek(DosRegisters& r) {
  int whence = Low(r.eax) == 0 ? SEEK_SET : Low(r.eax) == 1 ? SEEK_CUR : SEEK_END;
  if (Low(r.eax) > 2) return Fail(r, 1);
  auto offset =
      static_cast<int32_t>(static_cast<uint32_t>((r.ecx & 0xFFFF) << 16 | (r.edx & 0xFFFF)));
  uint64_t position = 0;
  uint32_t error = standin::SeekFile(Handle(r), offset, whence, position);
  if (error != standin::kNoError) return Fail(r, FromHost(error));
  r.edx = (position >> 16) & 0xFFFF;
  r.eax = position & 0xFFFF;
  Succeed(r);
}

void DeviceControl(DosRegisters& r) {
  if (Low(r.eax) != 0) return Fail(r, kInvalidFunction);  // only "get device information"
  standin::HandleInfo info{};
  uint32_t error = standin::QueryHandleKind(Handle(r), info);
  if (error != standin::kNoError) return Fail(r, FromHost(error));
  uint16_t word = kDriveZ;
  if (info.kind != standin::HandleKind::kDiskFile) {
    word = kDeviceInfoIsDevice;
    if (info.terminal) word |= kDeviceInfoConsoleInput | kDeviceInfoConsoleOutput;
    if (info.null_device) word |= kDeviceInfoNull;
  }
  r.edx = word;
  Succeed(r);
}

void FileDateTime(DosRegisters& r) {
  if (Low(r.eax) == 0) {
    standin::FoundEntry entry{};
    uint32_t error = standin::DescribeOpenFile(Handle(r), entry);
    if (error != standin::kNoError) return Fail(r, FromHost(error));
    uint16_t date = 0;
    uint16_t time = 0;
    PackDate(entry.modified, date, time);
    r.ecx = time;
    r.edx = date;
    return Succeed(r);
  }
  if (Low(r.eax) != 1) return Fail(r, kInvalidFunction);
  standin::LocalTime written =
      UnpackDate(static_cast<uint16_t>(r.edx & 0xFFFF), static_cast<uint16_t>(r.ecx & 0xFFFF));
  uint32_t error = standin::SetFileTimes(Handle(r), nullptr, &written);
  if (error == standin::kInvalidParameter) error = standin::kAccessDenied;
  if (error != standin::kNoError) return Fail(r, FromHost(error));
  Succeed(r);
}

void FindFirst(DosRegisters& r) {
  standin::FoundEntry entry;
  uint32_t error = standin::FindFirst(Name(r), r.ecx & 0xFF, 0, entry);
  if (error != standin::kNoError) return Fail(r, FromHost(error));
  DosFindData* area = transfer_area != nullptr
                          ? transfer_area
                          : reinterpret_cast<DosFindData*>(Psp() + kPspTailLength);
  std::memset(area, 0, sizeof *area);
  area->attribute = static_cast<uint8_t>(entry.attributes);
  PackDate(entry.modified, area->date, area->time);
  area->size = static_cast<uint32_t>(entry.size);
  // A long name loses its end; the area was zeroed, so a NUL follows.
  std::memcpy(area->name, entry.name, std::min(std::strlen(entry.name), sizeof area->name - 1));
  Succeed(r);
}

}  // namespace dosx_standin
