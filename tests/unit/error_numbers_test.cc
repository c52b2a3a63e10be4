// The folding of the systems' error numbers into the DOS numbers that the program's messages
// know: DOS, OS/2 and Windows all answer in DOS's numbers and extend them.
#include <gtest/gtest.h>

#include "platform/rules/error_numbers.h"

namespace hatchlet::errors {
namespace {

TEST(KnownDosErrorTest, LaterNumbersFoldIntoTheKnownOnes) {
  constexpr int32_t kFallback = kDiskWrite;
  struct Row {
    int32_t number;
    int32_t known;
  } rows[] = {
      {kInvalidFunction, kInvalidFunction},  // 1 to 18 are known as they are
      {kFileNotFound, kFileNotFound},
      {kInvalidHandle, kInvalidHandle},
      {kInvalidDrive, kInvalidDrive},
      {kNoMoreFiles, kNoMoreFiles},
      {kWriteProtect, kAccessDenied},
      {kSharingViolation, kAccessDenied},
      {kLockViolation, kAccessDenied},
      {kFileExists, kAccessDenied},
      {kAlreadyExists, kAccessDenied},
      {kOpenFailed, kFileNotFound},
      {kInvalidName, kPathNotFound},
      {kBadPathName, kPathNotFound},
      {kNameTooLong, kPathNotFound},
      {kDirectoryNamed, kPathNotFound},
      {kNoError, kFallback},  // nothing failed: nothing to fold
      {kDiskFull, kFallback},
      {kBadExeFormat, kFallback},
      {-1, kFallback},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(KnownDosError(row.number, kFallback), row.known) << "number " << row.number;
  }
}

}  // namespace
}  // namespace hatchlet::errors
