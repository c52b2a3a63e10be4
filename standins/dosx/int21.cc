// INT 21h: the dispatch by AH, and the functions that need no file: date, time, version, PSP
// and canonical names, the short (60h) and the long (7160h) one of a DOS that knows long names.
#include <cstring>

#include "standins/dosx/dosx_standin.h"
#include "standins/host/error_numbers.h"
#include "standins/host/host_clock.h"
#include "standins/host/host_paths.h"

namespace dosx_standin {
namespace {

constexpr uint32_t kInvalidFunction = 1;
constexpr uint8_t kVersionMajor = 5;
constexpr uint8_t kVersionMinor = 0;
constexpr size_t kTruenameBuffer = 128;
constexpr size_t kLongTruenameBuffer = 261;
constexpr uint32_t kLongNameUnsupported = 0x7100;

void GetDate(DosRegisters& r) {
  standin::LocalTime now = standin::LocalNow();
  r.ecx = static_cast<uintptr_t>(now.year);
  r.edx = Word(static_cast<uint8_t>(now.month), static_cast<uint8_t>(now.day));
  r.eax = Word(0x2A, static_cast<uint8_t>(now.weekday));
  Succeed(r);
}

void GetTime(DosRegisters& r) {
  standin::LocalTime now = standin::LocalNow();
  r.ecx = Word(static_cast<uint8_t>(now.hour), static_cast<uint8_t>(now.minute));
  r.edx = Word(static_cast<uint8_t>(now.second), static_cast<uint8_t>(now.hundredths));
  Succeed(r);
}

void GetVersion(DosRegisters& r) {
  r.eax = Word(kVersionMinor, kVersionMajor);
  Succeed(r);
}

void GetPsp(DosRegisters& r) {
  r.ebx = kPspSelector;
  Succeed(r);
}

// The full name into a buffer of that size, in upper case as DOS with the US code page
// upper-cases it, or as it is when `keep_case`.
void Canonicalize(DosRegisters& r, size_t buffer, bool keep_case) {
  const char* name = reinterpret_cast<const char*>(r.esi);
  char full[standin::kMaxName];
  if (name[0] == '\0') return Fail(r, standin::kPathNotFound);
  // A malformed name and a drive that is not there are both error 3 here.
  if (standin::CanonicalName(name, full, sizeof full) != standin::kNoError) {
    return Fail(r, standin::kPathNotFound);
  }
  size_t length = std::strlen(full);
  if (length >= buffer) return Fail(r, standin::kPathNotFound);
  for (size_t i = 0; i < length && !keep_case; ++i) {
    if (full[i] >= 'a' && full[i] <= 'z') full[i] = static_cast<char>(full[i] - 32);
  }
  std::memcpy(reinterpret_cast<char*>(r.edi), full, length + 1);
  Succeed(r);
}

void Truename(DosRegisters& r) { Canonicalize(r, kTruenameBuffer, false); }

// AX = 7160h: CL 0 the full name, 1 its short form, 2 its long form; names here have but one
// form, and only the long one keeps its case.
void LongNameFunction(DosRegisters& r) {
  if (Low(r.eax) != 0x60 || Low(r.ecx) > 2) return Fail(r, kLongNameUnsupported);
  Canonicalize(r, kLongTruenameBuffer, Low(r.ecx) == 2);
}

}  // namespace

void Fail(DosRegisters& r, uint32_t error) {
  r.eax = error;
  r.carry = true;
}

void Succeed(DosRegisters& r) { r.carry = false; }

uint32_t FromHost(uint32_t error) {
  switch (error) {
    case standin::kInvalidName:
    case standin::kNameTooLong:
      return standin::kPathNotFound;
    case standin::kBadExeFormat:
      return 0x0B;
    case standin::kFileExists:
      return standin::kAccessDenied;
    default:
      return error;
  }
}

}  // namespace dosx_standin

void Int21(DosRegisters& r) {
  using namespace dosx_standin;  // NOLINT(build/namespaces): the table of functions below
  switch (High(r.eax)) {
    case 0x1A:
      return SetTransferArea(r);
    case 0x2A:
      return GetDate(r);
    case 0x2C:
      return GetTime(r);
    case 0x30:
      return GetVersion(r);
    case 0x3C:
      return Create(r);
    case 0x3D:
      return Open(r);
    case 0x3E:
      return Close(r);
    case 0x3F:
      return Read(r);
    case 0x40:
      return Write(r);
    case 0x41:
      return Delete(r);
    case 0x42:
      return Seek(r);
    case 0x44:
      return DeviceControl(r);
    case 0x4B:
      return Execute(r);
    case 0x4C:
      return Terminate(r);
    case 0x4D:
      return ReturnCode(r);
    case 0x4E:
      return FindFirst(r);
    case 0x4F:
      return FindNext(r);
    case 0x57:
      return FileDateTime(r);
    case 0x5B:
      return CreateNew(r);
    case 0x60:
      return Truename(r);
    case 0x71:
      return LongNameFunction(r);
    case 0x62:
      return GetPsp(r);
    default:
      return Fail(r, kInvalidFunction);
  }
}
