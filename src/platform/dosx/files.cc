// Raw file access through INT 21h functions 3Ch to 42h, 57h and 5Bh, and file dates and series
// through directory searches (4Eh, 4Fh) into a disk transfer area of the backend's own. DOS
// keeps no search open, so there is nothing to close after one. Only files are opened: a device
// name is refused before the open, and a handle that the device information (44h) calls a device is
// closed again untouched.
#include "platform/dosx/dosx_internal.h"
#include "platform/drives/drives.h"

namespace hatchlet {
namespace {

// Read-only, hidden, system, volume label, directory and archive: every kind of entry.
constexpr uint16_t kEveryEntry = 63;
// Files of every kind, hidden and system ones among them; no directory, no volume label.
constexpr uint16_t kEveryFile = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
constexpr uint8_t kSeekStart = 0;
constexpr uint8_t kSeekEnd = 2;
using dosx::ErrorOf;

uint16_t File(backend::Handle h) { return static_cast<uint16_t>(h); }

void CloseQuietly(uintptr_t handle) {
  DosRegisters r;
  r.eax = dosx::Ax(0x3E, 0);
  r.ebx = handle;
  dosx::Dos(r);
}

bool IsDevice(uintptr_t handle) {
  DosRegisters r;
  r.eax = dosx::Ax(0x44, 0);
  r.ebx = handle;
  return !dosx::Dos(r) || (r.edx & kDeviceInfoIsDevice) != 0;
}

bool SeekTo(backend::Handle h, uint8_t origin, int64_t offset, int64_t& position,
            SystemError& error) {
  auto o = static_cast<uint32_t>(offset);
  DosRegisters r;
  r.eax = dosx::Ax(0x42, origin);
  r.ebx = File(h);
  r.ecx = o >> 16;
  r.edx = o & 0xFFFF;
  if (!dosx::Dos(r)) {
    error = ErrorOf(r.eax, errors::kDiskRead);
    return false;
  }
  position = static_cast<int64_t>(dosx::Word16(r.edx)) << 16 | dosx::Word16(r.eax);
  return true;
}

}  // namespace

backend::Handle backend::OpenFile(const ShortStr& name, OpenMode mode, SystemError& error) {
  backend::CName path;
  if (!backend::ToFileName(name, path, error)) return kNoHandle;
  if (backend::NamesDosDevice(name, nullptr)) {
    error = errors::kAccessDenied;
    return kNoHandle;
  }
  DosRegisters r;
  r.edx = reinterpret_cast<uintptr_t>(path);
  switch (mode) {
    case kOpenRewrite:
      r.eax = dosx::Ax(0x3C, 0);  // creates, or cuts an existing file to a new one dated now
      break;
    case kOpenCreateNew:
      r.eax = dosx::Ax(0x5B, 0);
      break;
    case kOpenRead:
      r.eax = dosx::Ax(0x3D, kAccessRead | kShareDenyNone | kNoInherit);
      break;
    case kOpenAppend:
      r.eax = dosx::Ax(0x3D, kAccessReadWrite | kShareDenyNone | kNoInherit);
      break;
    case kOpenUpdate:
      r.eax = dosx::Ax(0x3D, kAccessWrite | kShareDenyNone | kNoInherit);
      break;
  }
  if (!dosx::Dos(r)) {
    error = ErrorOf(r.eax, errors::kFileNotFound);
    return kNoHandle;
  }
  uintptr_t handle = dosx::Word16(r.eax);
  if (IsDevice(handle)) {
    CloseQuietly(handle);
    error = errors::kAccessDenied;
    return kNoHandle;
  }
  return static_cast<Handle>(handle);
}

int backend::ReadFile(Handle h, uint8_t* buffer, int count, SystemError& error) {
  DosRegisters r;
  r.eax = dosx::Ax(0x3F, 0);
  r.ebx = File(h);
  r.ecx = static_cast<uintptr_t>(count);
  r.edx = reinterpret_cast<uintptr_t>(buffer);
  if (!dosx::Dos(r)) {
    error = ErrorOf(r.eax, errors::kDiskRead);
    return -1;
  }
  return static_cast<int>(r.eax);
}

bool backend::WriteFile(Handle h, const uint8_t* bytes, int count, SystemError& error) {
  return WriteAll(h, bytes, count, WriteToHandle, error);
}

bool backend::CloseFile(Handle h, SystemError& error) {
  DosRegisters r;
  r.eax = dosx::Ax(0x3E, 0);
  r.ebx = File(h);
  if (dosx::Dos(r)) return true;
  error = ErrorOf(r.eax, errors::kDiskWrite);
  return false;
}

bool backend::FileLength(Handle h, int64_t& length, SystemError& error) {
  return SeekTo(h, kSeekEnd, 0, length, error);
}

bool backend::ReadAt(Handle h, int64_t offset, uint8_t* buffer, int count, SystemError& error) {
  int64_t position = 0;
  return SeekTo(h, kSeekStart, offset, position, error) && ReadWhole(h, buffer, count, error);
}

// DOS cuts a file by writing nothing at the place of the cut.
bool backend::TruncateAt(Handle h, int64_t length, SystemError& error) {
  int64_t position = 0;
  if (!SeekTo(h, kSeekStart, length, position, error)) return false;
  DosRegisters r;
  r.eax = dosx::Ax(0x40, 0);
  r.ebx = File(h);
  r.ecx = 0;
  if (dosx::Dos(r)) return true;
  error = ErrorOf(r.eax, errors::kDiskWrite);
  return false;
}

bool backend::SeekToEnd(Handle h, SystemError& error) {
  int64_t position = 0;
  return SeekTo(h, kSeekEnd, 0, position, error);
}

// The same bit layout as a packed file time: date high (DX), time low (CX).
bool backend::SetFileDate(Handle h, PackedFileTime when, SystemError& error) {
  auto packed = static_cast<uint32_t>(when);
  DosRegisters r;
  r.eax = dosx::Ax(0x57, 1);
  r.ebx = File(h);
  r.ecx = packed & 0xFFFF;
  r.edx = packed >> 16;
  if (dosx::Dos(r)) return true;
  error = ErrorOf(r.eax, errors::kDiskWrite);
  return false;
}

bool backend::DeleteFile(const ShortStr& name, SystemError& error) {
  backend::CName path;
  if (!backend::ToFileName(name, path, error)) return false;
  DosRegisters r;
  r.eax = dosx::Ax(0x41, 0);
  r.edx = reinterpret_cast<uintptr_t>(path);
  if (dosx::Dos(r)) return true;
  error = ErrorOf(r.eax, errors::kAccessDenied);
  return false;
}

// A count of 0 would cut the file at the current position, so WriteAll never asks for one;
// nothing written without a refusal: the disk is full.
int backend::WriteToHandle(Handle h, const uint8_t* bytes, int count, SystemError& error) {
  DosRegisters r;
  r.eax = dosx::Ax(0x40, 0);
  r.ebx = static_cast<uintptr_t>(h);
  r.ecx = static_cast<uintptr_t>(count);
  r.edx = reinterpret_cast<uintptr_t>(bytes);
  if (!dosx::Dos(r)) {
    error = ErrorOf(r.eax, errors::kDiskWrite);
    return 0;
  }
  return static_cast<int>(r.eax);
}

SystemError dosx::ErrorOf(uintptr_t ax, int32_t fallback) {
  int32_t number = Word16(ax);
  return SystemError(errors::KnownDosError(number, fallback), number);
}

namespace {

// Starts a search (4Eh) into the transfer area, which 4Fh then goes on with.
bool FindFirst(const ShortStr& name, uint16_t attributes, DosFindData& found, SystemError& error) {
  backend::CName path;
  if (!backend::ToCName(name, path)) {
    error = SystemError(errors::kFileNotFound, errors::kFileNotFound);  // as DOS finds no such name
    return false;
  }
  DosRegisters r;
  r.eax = dosx::Ax(0x1A, 0);
  r.edx = reinterpret_cast<uintptr_t>(&found);
  dosx::Dos(r);
  r = DosRegisters();
  r.eax = dosx::Ax(0x4E, 0);
  r.ecx = attributes;
  r.edx = reinterpret_cast<uintptr_t>(path);
  if (dosx::Dos(r)) return true;
  error = ErrorOf(r.eax, errors::kFileNotFound);
  return false;
}

// The same bit layout as a packed file time: date high, time low.
PackedFileTime DateOf(const DosFindData& found) {
  return static_cast<PackedFileTime>(static_cast<uint32_t>(found.date) << 16 | found.time);
}

}  // namespace

bool dosx::FindFirstEntry(const ShortStr& name, DosFindData& found, SystemError& error) {
  return FindFirst(name, kEveryEntry, found, error);
}

PackedFileTime FileDate(const ShortStr& name) {
  DosFindData found{};
  SystemError error;
  bool ok = dosx::FindFirstEntry(name, found, error);
  PlatformStatus = ok ? SystemError() : error;
  if (!ok) return kMissingFile;
  return DateOf(found);
}

// DOS keeps one date of a file, its last write's.
PackedFileTime FileArrivalDate(const ShortStr& name) { return FileDate(name); }

// The names come as DOS has them: 8.3, in upper case.
void FindFileMatches(const ShortStr& mask, GrowableArray<FileMatch>& matches) {
  PlatformStatus = SystemError();
  DosFindData found{};
  SystemError error;
  bool more = FindFirst(mask, kEveryFile, found, error);
  while (more) {
    // A name that DOS gives empty is one it has no 8.3 form of.
    ShortStr name(found.name);
    bool device = backend::NamesDosDevice(name, nullptr);
    if (!name.Empty() && !device) {
      matches.Append(FileMatch{name, DateOf(found)});
    }
    DosRegisters r;
    r.eax = dosx::Ax(0x4F, 0);
    more = dosx::Dos(r);
    if (!more) error = ErrorOf(r.eax, errors::kNoMoreFiles);
  }
  if (!backend::SearchFoundNothing(error.system)) PlatformStatus = error;
}

}  // namespace hatchlet
