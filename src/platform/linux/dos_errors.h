// Error numbers that DOS defined and OS/2 kept, and the one of them closest to a host errno. The
// stand-ins answer in them; the Linux backend folds them into the program's pending errors.
#pragma once

#include <cstdint>

namespace hatchlet::lnx::dos_errors {

inline constexpr uint32_t kNoError = 0;
inline constexpr uint32_t kFileNotFound = 2;
inline constexpr uint32_t kPathNotFound = 3;
inline constexpr uint32_t kTooManyOpenFiles = 4;
inline constexpr uint32_t kAccessDenied = 5;
inline constexpr uint32_t kInvalidHandle = 6;
inline constexpr uint32_t kNotEnoughMemory = 8;
inline constexpr uint32_t kInvalidDrive = 15;
inline constexpr uint32_t kNoMoreFiles = 18;
inline constexpr uint32_t kWriteFault = 29;
inline constexpr uint32_t kReadFault = 30;
inline constexpr uint32_t kSharingViolation = 32;
inline constexpr uint32_t kLockViolation = 33;
inline constexpr uint32_t kFileExists = 80;
inline constexpr uint32_t kInvalidParameter = 87;
inline constexpr uint32_t kDiskFull = 112;
inline constexpr uint32_t kInvalidName = 123;
inline constexpr uint32_t kBadExeFormat = 193;
inline constexpr uint32_t kNameTooLong = 206;

// `fallback` for an errno that none of them stands for.
uint32_t ErrorFromErrno(int e, uint32_t fallback);

}  // namespace hatchlet::lnx::dos_errors
