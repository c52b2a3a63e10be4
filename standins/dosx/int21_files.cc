// INT 21h file functions on the host: create, open, close, read, write, delete, seek, device
// information, file dates, and a directory search into the disk transfer area, its first entry
// and the next ones. A handle is a host file descriptor; a host FIFO or device node is a
// character device, as DOS knows no pipes.
#include <fcntl.h>
#include <unistd.h>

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

// --- Searches with wildcards, by DOS's rules ---------------------------------------------------
//
// DOS matches a name in the form of a file control block: 8 bytes of name and 3 of extension,
// padded with blanks. A '*' fills the rest of its part with '?', so that what follows it in that
// part counts for nothing ("A*B.TXT" is "A*.TXT"), and a '?' matches any byte, the padding too
// ("FILE?.TXT" finds FILE.TXT). "*" alone has an empty extension: it finds names without one.
// Only names that are 8.3 names take part, in upper case: the stand-in makes no short names for
// the host's longer ones, which a DOS without long names cannot see.

constexpr size_t kFcbLength = 11;

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool IsNameByte(char c) {
  return static_cast<unsigned char>(c) > ' ' && std::strchr("\"*+,./:;<=>?[\\]|", c) == nullptr;
}

// One part of a name, of at most `length` bytes, into its padded field; a pattern's '*' fills
// the rest with '?' and ends the part. False for what no 8.3 name holds.
bool PartToFcb(const char*& p, size_t length, bool pattern, char* field) {
  std::memset(field, ' ', length);
  size_t n = 0;
  for (; *p != '\0' && *p != '.'; ++p) {
    bool wildcard = pattern && (*p == '?' || *p == '*');
    if (!wildcard && !IsNameByte(*p)) return false;
    if (pattern && *p == '*') {
      while (n < length) field[n++] = '?';
      continue;
    }
    if (n == length) {
      if (!pattern) return false;  // a longer part of a pattern is cut, as DOS cuts it
      continue;
    }
    field[n++] = AsciiUpper(*p);
  }
  return true;
}

// The name, or a pattern, in the form of a file control block, NUL-ended.
bool ToFcbForm(const char* name, bool pattern, char (&fcb)[kFcbLength + 1]) {
  const char* p = name;
  fcb[kFcbLength] = '\0';
  if (!PartToFcb(p, 8, pattern, fcb)) return false;
  if (!pattern && fcb[0] == ' ') return false;  // a name has a first part
  if (*p == '.') {
    ++p;
    if (!pattern && *p == '\0') return false;  // nor a dot without an extension
  }
  // A second dot makes no 8.3 name, nor a pattern of one.
  return PartToFcb(p, 3, pattern, fcb + 8) && *p == '\0';
}

// A name matches a pattern in the form of a file control block.
bool MatchesFcb(const char* fcb_pattern, const char* name) {
  char fcb[kFcbLength + 1];
  if (!ToFcbForm(name, false, fcb)) return false;
  for (size_t i = 0; i < kFcbLength; ++i) {
    if (fcb_pattern[i] != '?' && fcb_pattern[i] != fcb[i]) return false;
  }
  return true;
}

// The 8.3 name of a control block's form, as a search reports it: "NAME.EXT", or "NAME".
void FromFcbForm(const char* fcb, char* name) {
  size_t n = 0;
  for (size_t i = 0; i < 8 && fcb[i] != ' '; ++i) name[n++] = fcb[i];
  if (fcb[8] != ' ') name[n++] = '.';
  for (size_t i = 8; i < kFcbLength && fcb[i] != ' '; ++i) name[n++] = fcb[i];
  name[n] = '\0';
}

// What a search keeps of itself in the transfer area's reserved bytes, where DOS keeps its own:
// the drive, the pattern, the attributes asked for, the next directory entry, and the directory,
// which DOS knows by its first cluster and the stand-in by its number in the table below.
#pragma pack(push, 1)
struct SearchState {
  uint8_t drive;  // 1 for A:
  char pattern[kFcbLength];
  uint8_t attributes;
  uint16_t entry;      // the directory's entries gone past
  uint16_t directory;  // 1 and up; 0 for a search that has nothing more to give
  uint8_t unused[4];
};
#pragma pack(pop)
static_assert(sizeof(SearchState) == sizeof(DosFindData::reserved), "DOS's 21 bytes");

// The directories that searches went through, each under its number, the oldest given up for a
// new one when the table is full.
constexpr int kDirectories = 16;
char directories[kDirectories][standin::kMaxName];
int next_directory = 0;

uint16_t DirectoryNumber(const char* host) {
  for (int i = 0; i < kDirectories; ++i) {
    if (std::strcmp(directories[i], host) == 0) return static_cast<uint16_t>(i + 1);
  }
  int i = next_directory;
  next_directory = (next_directory + 1) % kDirectories;
  std::strcpy(directories[i], host);
  return static_cast<uint16_t>(i + 1);
}

DosFindData* TransferArea() {
  return transfer_area != nullptr ? transfer_area
                                  : reinterpret_cast<DosFindData*>(Psp() + kPspTailLength);
}

// The entry into the transfer area, its reserved bytes left to the search.
void Report(const standin::FoundEntry& entry, const char* name, DosFindData* area) {
  area->attribute = static_cast<uint8_t>(entry.attributes);
  PackDate(entry.modified, area->date, area->time);
  area->size = static_cast<uint32_t>(entry.size);
  std::memset(area->name, 0, sizeof area->name);
  std::memcpy(area->name, name, std::strlen(name));
}

// The search's next entry into the transfer area, and where it got to into its state.
void GoOn(DosRegisters& r, standin::DirectorySearch& search, SearchState& state,
          DosFindData* area) {
  standin::FoundEntry entry;
  uint32_t error = standin::FindNext(search, MatchesFcb, entry);
  // DOS counts a directory's entries in 16 bits.
  if (error != standin::kNoError || search.position > 0xFFFF) {
    state.directory = 0;
    std::memcpy(area->reserved, &state, sizeof state);
    return Fail(r, standin::kNoMoreFiles);
  }
  state.entry = static_cast<uint16_t>(search.position);
  std::memcpy(area->reserved, &state, sizeof state);
  char fcb[kFcbLength + 1];
  char name[13];
  ToFcbForm(entry.name, false, fcb);
  FromFcbForm(fcb, name);
  Report(entry, name, area);
  Succeed(r);
}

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
  DosFindData* area = TransferArea();
  std::memset(area, 0, sizeof *area);
  SearchState state{};
  state.drive = kDriveZ + 1;
  state.attributes = static_cast<uint8_t>(r.ecx);
  // A plain name is one entry, found in any letter case as the other calls find names, a longer
  // one than 8.3 too; such a one has no short name to show, and shows none.
  if (!standin::HasWildcards(Name(r))) {
    standin::FoundEntry entry;
    uint32_t error = standin::FindFirst(Name(r), r.ecx & 0xFF, 0, entry);
    if (error != standin::kNoError) return Fail(r, FromHost(error));
    char fcb[kFcbLength + 1];
    char name[13] = "";
    if (ToFcbForm(entry.name, false, fcb)) FromFcbForm(fcb, name);
    Report(entry, name, area);
    std::memcpy(area->reserved, &state, sizeof state);
    return Succeed(r);
  }
  standin::DirectorySearch search;
  uint32_t error = standin::BeginSearch(Name(r), r.ecx & 0xFF, 0, search);
  if (error != standin::kNoError) return Fail(r, FromHost(error));
  char fcb[kFcbLength + 1];
  if (!ToFcbForm(search.pattern, true, fcb)) return Fail(r, standin::kNoMoreFiles);
  std::memcpy(state.pattern, fcb, kFcbLength);
  std::memcpy(search.pattern, fcb, sizeof fcb);
  state.directory = DirectoryNumber(search.directory);
  GoOn(r, search, state, area);
}

void FindNext(DosRegisters& r) {
  DosFindData* area = TransferArea();
  SearchState state;
  std::memcpy(&state, area->reserved, sizeof state);
  if (state.directory == 0 || state.directory > kDirectories) {
    return Fail(r, standin::kNoMoreFiles);
  }
  standin::DirectorySearch search;
  std::strcpy(search.directory, directories[state.directory - 1]);
  std::memcpy(search.pattern, state.pattern, kFcbLength);
  search.pattern[kFcbLength] = '\0';
  search.may_have = state.attributes;
  search.must_have = 0;
  search.position = state.entry;
  GoOn(r, search, state, area);
}

}  // namespace dosx_standin
