// The folding of later error numbers into those the program's messages know.
#include "platform/rules/error_numbers.h"

namespace hatchlet::errors {
namespace {

struct Fold {
  int32_t number;
  int32_t known;
};

// Every number on the left lies above 18, so the range test in KnownDosError never hides a row.
// Every result lies within 1 to 18, since it is returned without a second lookup.
constexpr Fold kFolds[] = {
    {kWriteProtect, kAccessDenied},  {kSharingViolation, kAccessDenied},
    {kLockViolation, kAccessDenied}, {kFileExists, kAccessDenied},
    {kAlreadyExists, kAccessDenied}, {kOpenFailed, kFileNotFound},
    {kInvalidName, kPathNotFound},   {kBadPathName, kPathNotFound},
    {kNameTooLong, kPathNotFound},   {kDirectoryNamed, kPathNotFound},
};

}  // namespace

int32_t KnownDosError(int32_t number, int32_t fallback) {
  // Gaps in the range, such as 7, pass unchanged too; 0 is outside it and gets the fallback.
  if (number >= kInvalidFunction && number <= kNoMoreFiles) return number;
  for (const Fold& fold : kFolds) {
    if (fold.number == number) return fold.known;
  }
  return fallback;
}

}  // namespace hatchlet::errors
