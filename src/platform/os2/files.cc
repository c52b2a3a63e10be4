// Raw file access through DosOpen and its kin, and file dates through a directory search. Only
// files of a file system are opened: a device name is refused before the open, and whatever
// else DosQueryHType does not call a file (a device, a pipe) is closed again untouched.
#include "platform/drives/drives.h"
#include "platform/os2/os2_internal.h"

namespace hatchlet {
namespace {

// Every kind of entry a directory holds; OS/2 keeps no volume label there, and that bit of the
// attribute mask is reserved.
constexpr ULONG kEveryEntry =
    FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

using os2::ErrorOf;

// What DosOpen is asked for each mode, in the order of backend::OpenMode. A replaced file is a
// new file, dated now even when it was empty before.
struct OpenFlags {
  ULONG action;
  ULONG access;
};
constexpr ULONG kExisting = OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS;
constexpr ULONG kCreateOrReplace = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS;
constexpr ULONG kCreateOnly = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS;
constexpr OpenFlags kOpenFlags[] = {
    {kExisting, OPEN_ACCESS_READONLY},          // kOpenRead
    {kCreateOrReplace, OPEN_ACCESS_WRITEONLY},  // kOpenRewrite
    {kExisting, OPEN_ACCESS_READWRITE},         // kOpenAppend
    {kExisting, OPEN_ACCESS_WRITEONLY},         // kOpenUpdate
    {kCreateOnly, OPEN_ACCESS_WRITEONLY},       // kOpenCreateNew
};
static_assert(sizeof kOpenFlags / sizeof kOpenFlags[0] == backend::kOpenCreateNew + 1,
              "a row for each mode");

HFILE File(backend::Handle h) { return static_cast<HFILE>(h); }

bool SeekTo(backend::Handle h, int64_t offset, ULONG method, ULONG& position, SystemError& error) {
  APIRET rc = DosSetFilePtr(File(h), static_cast<LONG>(offset), method, &position);
  if (rc != NO_ERROR) error = ErrorOf(rc, errors::kDiskRead);
  return rc == NO_ERROR;
}

}  // namespace

// The system's return codes are DOS's error numbers, extended.
SystemError os2::ErrorOf(APIRET rc, int32_t fallback) {
  auto number = static_cast<int32_t>(rc);
  return SystemError(errors::KnownDosError(number, fallback), number);
}

// Nothing written without a refusal: the disk is full.
int backend::WriteToHandle(Handle h, const uint8_t* bytes, int count, SystemError& error) {
  ULONG done = 0;
  APIRET rc = DosWrite(File(h), const_cast<uint8_t*>(bytes), static_cast<ULONG>(count), &done);
  if (rc != NO_ERROR) error = ErrorOf(rc, errors::kDiskWrite);
  return rc == NO_ERROR ? static_cast<int>(done) : 0;
}

SystemError os2::StatusOf(APIRET rc) {
  return rc == NO_ERROR ? SystemError() : ErrorOf(rc, errors::kFileNotFound);
}

const char* const os2::kMoreDevices[] = {"KBD$", "MOUSE$", "SCREEN$", "POINTER$", nullptr};

backend::Handle backend::OpenFile(const ShortStr& name, OpenMode mode, SystemError& error) {
  backend::CName path;
  if (!backend::ToFileName(name, path, error)) return kNoHandle;
  if (backend::NamesDosDevice(name, os2::kMoreDevices)) {
    error = errors::kAccessDenied;
    return kNoHandle;
  }
  const OpenFlags& flags = kOpenFlags[mode];
  ULONG mode_flags =
      flags.access | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT | OPEN_FLAGS_FAIL_ON_ERROR;
  HFILE file = 0;
  ULONG action = 0;
  APIRET rc = DosOpen(path, &file, &action, 0, FILE_NORMAL, flags.action, mode_flags, nullptr);
  if (rc != NO_ERROR) {
    // Creating a new file, the open fails only for a name that is there.
    bool exists = mode == kOpenCreateNew && rc == ERROR_OPEN_FAILED;
    error = exists ? errors::kAccessDenied : ErrorOf(rc, errors::kFileNotFound);
    return kNoHandle;
  }
  ULONG type = 0;
  ULONG device_attributes = 0;
  if (DosQueryHType(file, &type, &device_attributes) != NO_ERROR ||
      (type & 0xFF) != HANDTYPE_FILE) {
    DosClose(file);
    error = errors::kAccessDenied;
    return kNoHandle;
  }
  return static_cast<Handle>(file);
}

int backend::ReadFile(Handle h, uint8_t* buffer, int count, SystemError& error) {
  ULONG done = 0;
  APIRET rc = DosRead(File(h), buffer, static_cast<ULONG>(count), &done);
  if (rc != NO_ERROR) {
    error = ErrorOf(rc, errors::kDiskRead);
    return -1;
  }
  return static_cast<int>(done);
}

bool backend::WriteFile(Handle h, const uint8_t* bytes, int count, SystemError& error) {
  return WriteAll(h, bytes, count, WriteToHandle, error);
}

bool backend::CloseFile(Handle h, SystemError& error) {
  APIRET rc = DosClose(File(h));
  if (rc != NO_ERROR) error = ErrorOf(rc, errors::kDiskWrite);
  return rc == NO_ERROR;
}

bool backend::FileLength(Handle h, int64_t& length, SystemError& error) {
  ULONG end = 0;
  if (!SeekTo(h, 0, FILE_END, end, error)) return false;
  length = end;
  return true;
}

bool backend::ReadAt(Handle h, int64_t offset, uint8_t* buffer, int count, SystemError& error) {
  ULONG position = 0;
  return SeekTo(h, offset, FILE_BEGIN, position, error) && ReadWhole(h, buffer, count, error);
}

bool backend::TruncateAt(Handle h, int64_t length, SystemError& error) {
  APIRET rc = DosSetFileSize(File(h), static_cast<ULONG>(length));
  if (rc != NO_ERROR) error = ErrorOf(rc, errors::kDiskWrite);
  return rc == NO_ERROR;
}

bool backend::SeekToEnd(Handle h, SystemError& error) {
  ULONG position = 0;
  return SeekTo(h, 0, FILE_END, position, error);
}

// Only the date of the last write is set: a date of 0 leaves the others as they are, and the
// attributes go back as they were read.
bool backend::SetFileDate(Handle h, PackedFileTime when, SystemError& error) {
  FILESTATUS3 status{};
  APIRET rc = DosQueryFileInfo(File(h), FIL_STANDARD, &status, sizeof status);
  if (rc == NO_ERROR) {
    DateParts d = UnpackFileTime(when);
    status.fdateCreation = status.fdateLastAccess = FDATE{};
    status.ftimeCreation = status.ftimeLastAccess = FTIME{};
    status.fdateLastWrite.year = static_cast<USHORT>(d.year - 1980);
    status.fdateLastWrite.month = static_cast<USHORT>(d.month);
    status.fdateLastWrite.day = static_cast<USHORT>(d.day);
    status.ftimeLastWrite.hours = static_cast<USHORT>(d.hour);
    status.ftimeLastWrite.minutes = static_cast<USHORT>(d.minute);
    status.ftimeLastWrite.twosecs = static_cast<USHORT>(d.second / 2);
    rc = DosSetFileInfo(File(h), FIL_STANDARD, &status, sizeof status);
  }
  if (rc != NO_ERROR) error = ErrorOf(rc, errors::kDiskWrite);
  return rc == NO_ERROR;
}

bool backend::DeleteFile(const ShortStr& name, SystemError& error) {
  backend::CName path;
  if (!backend::ToFileName(name, path, error)) return false;
  APIRET rc = DosDelete(path);
  if (rc != NO_ERROR) error = ErrorOf(rc, errors::kAccessDenied);
  return rc == NO_ERROR;
}

namespace {

PackedFileTime WriteDateOf(const FILEFINDBUF3& found) {
  const FDATE& d = found.fdateLastWrite;
  const FTIME& t = found.ftimeLastWrite;
  return PackFileTime(DateParts{d.year + 1980, d.month, d.day, t.hours, t.minutes, t.twosecs * 2});
}

// Files of every kind, hidden and system ones among them: no directory is asked for.
constexpr ULONG kEveryFile = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;
// As many entries as a call gives at once; the buffer holds that many of the longest.
constexpr ULONG kEntriesPerCall = 16;

// The entries one call gave, each at its predecessor's offset.
void TakeMatches(const uint8_t* buffer, ULONG count, GrowableArray<FileMatch>& matches) {
  for (ULONG i = 0; i < count; ++i) {
    const auto* found = reinterpret_cast<const FILEFINDBUF3*>(buffer);
    ShortStr name(found->achName, found->cchName);
    bool device = backend::NamesDosDevice(name, os2::kMoreDevices);
    if (!device) {
      matches.Append(FileMatch{name, WriteDateOf(*found)});
    }
    buffer += found->oNextEntryOffset;
  }
}

}  // namespace

PackedFileTime FileDate(const ShortStr& name) {
  backend::CName path;
  if (!backend::ToCName(name, path)) {
    PlatformStatus = os2::StatusOf(ERROR_FILE_NOT_FOUND);
    return kMissingFile;
  }
  HDIR search = HDIR_CREATE;
  FILEFINDBUF3 found{};
  ULONG count = 1;
  APIRET rc = DosFindFirst(path, &search, kEveryEntry, &found, sizeof found, &count, FIL_STANDARD);
  PlatformStatus = os2::StatusOf(rc);
  // A failed search holds no handle to close.
  if (rc != NO_ERROR) return kMissingFile;
  PlatformStatus = os2::StatusOf(DosFindClose(search));
  return WriteDateOf(found);
}

// OS/2 keeps a creation date only where the file system has one, and copies the last write's
// there otherwise; the last write is the one date every file system keeps.
PackedFileTime FileArrivalDate(const ShortStr& name) { return FileDate(name); }

void FindFileMatches(const ShortStr& mask, GrowableArray<FileMatch>& matches) {
  PlatformStatus = SystemError();
  backend::CName path;
  if (!backend::ToCName(mask, path)) return;  // a name with a NUL in it matches no file
  alignas(FILEFINDBUF3) uint8_t buffer[kEntriesPerCall * sizeof(FILEFINDBUF3)];
  HDIR search = HDIR_CREATE;
  ULONG count = kEntriesPerCall;
  APIRET rc = DosFindFirst(path, &search, kEveryFile, buffer, sizeof buffer, &count, FIL_STANDARD);
  if (rc != NO_ERROR) {
    // A failed search holds no handle to close.
    if (!backend::SearchFoundNothing(static_cast<int32_t>(rc))) PlatformStatus = os2::StatusOf(rc);
    return;
  }
  while (rc == NO_ERROR) {
    TakeMatches(buffer, count, matches);
    count = kEntriesPerCall;
    rc = DosFindNext(search, buffer, sizeof buffer, &count);
  }
  if (!backend::SearchFoundNothing(static_cast<int32_t>(rc))) PlatformStatus = os2::StatusOf(rc);
  APIRET closed = DosFindClose(search);
  if (closed != NO_ERROR && !PlatformStatus.Failed()) PlatformStatus = os2::StatusOf(closed);
}

}  // namespace hatchlet
