// The one table of the program's error numbers: those of DOS (which OS/2 kept, and in which the
// stand-ins of both systems answer), then the run time's own I/O errors and faults. The pending
// error, the exit report's message table and the exit code of a run-time failure all speak in
// them.
#pragma once

#include <cstdint>

namespace hatchlet::errors {

// DOS's, 1 to 18 those that the program's messages know, the others folded into them where the
// program reports one.
inline constexpr int32_t kNoError = 0;
inline constexpr int32_t kInvalidFunction = 1;
inline constexpr int32_t kFileNotFound = 2;
inline constexpr int32_t kPathNotFound = 3;
inline constexpr int32_t kTooManyOpenFiles = 4;
inline constexpr int32_t kAccessDenied = 5;
inline constexpr int32_t kInvalidHandle = 6;
inline constexpr int32_t kNotEnoughMemory = 8;
inline constexpr int32_t kInvalidData = 13;
inline constexpr int32_t kInvalidDrive = 15;
inline constexpr int32_t kNoMoreFiles = 18;
inline constexpr int32_t kWriteProtect = 19;
inline constexpr int32_t kWriteFault = 29;
inline constexpr int32_t kReadFault = 30;
inline constexpr int32_t kSharingViolation = 32;
inline constexpr int32_t kLockViolation = 33;
inline constexpr int32_t kFileExists = 80;
inline constexpr int32_t kInvalidParameter = 87;
inline constexpr int32_t kDiskFull = 112;
inline constexpr int32_t kInvalidName = 123;
inline constexpr int32_t kBadExeFormat = 193;
inline constexpr int32_t kNameTooLong = 206;
// Later numbers of OS/2 (110) and Windows, which kept DOS's.
inline constexpr int32_t kOpenFailed = 110;
inline constexpr int32_t kBadPathName = 161;
inline constexpr int32_t kAlreadyExists = 183;
inline constexpr int32_t kDirectoryNamed = 267;

// The run time's I/O errors.
inline constexpr int32_t kDiskRead = 100;
inline constexpr int32_t kDiskWrite = 101;
inline constexpr int32_t kFileNotOpen = 103;

// The run time's faults, which the backends raise.
inline constexpr int32_t kDivisionByZero = 200;
inline constexpr int32_t kStackOverflow = 202;
inline constexpr int32_t kHeapOverflow = 203;
inline constexpr int32_t kInvalidPointer = 204;
inline constexpr int32_t kFloatOverflow = 205;
inline constexpr int32_t kFloatUnderflow = 206;
inline constexpr int32_t kInvalidFloat = 207;
inline constexpr int32_t kArithmeticOverflow = 215;
inline constexpr int32_t kProtectionFault = 216;

// The number among DOS's 1 to 18, which the program's messages know, that the error number of a
// system with DOS's numbers (DOS, OS/2, Windows) stands for: those numbers themselves, and a later
// one folded into the nearest (a sharing violation or a file that exists is access denied, a name
// too long a path not found); `fallback` for the others.
int32_t KnownDosError(int32_t number, int32_t fallback);

}  // namespace hatchlet::errors
