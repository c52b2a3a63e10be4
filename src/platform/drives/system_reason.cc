// The reasons of DOS's error numbers, in which DOS and OS/2 answer, as DOS's manuals word them.
#include "platform/drives/drives.h"

namespace hatchlet {
namespace {

// Turns the system's own error number into words by searching a constant table from the top,
// falling back to the bare number where no row matches. It keeps no state between calls, so they
// may come in any order.
struct Reason {
  int32_t number;
  const char* text;
};

// The first matching row wins, so a second row for the same number would never be reached;
// otherwise the order of rows is free.
constexpr Reason kReasons[] = {
    {errors::kInvalidFunction, "Invalid function"},
    {errors::kFileNotFound, "File not found"},
    {errors::kPathNotFound, "Path not found"},
    {errors::kTooManyOpenFiles, "Too many open files"},
    {errors::kAccessDenied, "Access denied"},
    {errors::kInvalidHandle, "Invalid handle"},
    {errors::kNotEnoughMemory, "Insufficient memory"},
    {errors::kInvalidData, "Invalid data"},
    {errors::kInvalidDrive, "Invalid drive"},
    {errors::kNoMoreFiles, "No more files"},
    {errors::kWriteProtect, "Write-protected disk"},
    {errors::kWriteFault, "Write fault"},
    {errors::kReadFault, "Read fault"},
    {errors::kSharingViolation, "Sharing violation"},
    {errors::kLockViolation, "Lock violation"},
    {errors::kFileExists, "File exists"},
    {errors::kInvalidParameter, "Invalid parameter"},
    {errors::kOpenFailed, "Open failed"},
    {errors::kDiskFull, "Disk full"},
    {errors::kInvalidName, "Invalid name"},
    {errors::kBadExeFormat, "Bad EXE format"},
    {errors::kNameTooLong, "Name too long"},
};

}  // namespace

ShortStr SystemReason(const SystemError& error) {
  // Looks at `system`, not `dos`: a refusal by the program itself, such as SystemError(5), has a
  // DOS number yet yields an empty text.
  if (error.system == 0) return ShortStr();
  for (const Reason& reason : kReasons) {
    if (reason.number == error.system) return reason.text;
  }
  // A number without a row still reaches the reader: an unlisted 999 gives "error 999".
  return ShortStr("error ") + IntToText(error.system);
}

}  // namespace hatchlet
