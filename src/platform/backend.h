// What each platform backend supplies to the shared parts of the platform layer.
// Only files under src/platform include this.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace hatchlet::backend {

using Handle = intptr_t;
inline constexpr Handle kNoHandle = -1;

enum OpenMode : int { kOpenRead, kOpenRewrite, kOpenAppend };

// Error numbers for the pending error, named after the failures they stand for.
inline constexpr int32_t kErrFileNotFound = 2;
inline constexpr int32_t kErrPathNotFound = 3;
inline constexpr int32_t kErrTooManyOpenFiles = 4;
inline constexpr int32_t kErrAccessDenied = 5;
inline constexpr int32_t kErrInvalidHandle = 6;
inline constexpr int32_t kErrDiskRead = 100;
inline constexpr int32_t kErrDiskWrite = 101;
inline constexpr int32_t kErrFileNotOpen = 103;

// Run-time error codes that the backends raise for faults and heap exhaustion.
inline constexpr int32_t kDivisionByZero = 200;
inline constexpr int32_t kStackOverflow = 202;
inline constexpr int32_t kHeapOverflow = 203;
inline constexpr int32_t kInvalidPointer = 204;
inline constexpr int32_t kFloatOverflow = 205;
inline constexpr int32_t kFloatUnderflow = 206;
inline constexpr int32_t kInvalidFloat = 207;
inline constexpr int32_t kArithmeticOverflow = 215;
inline constexpr int32_t kProtectionFault = 216;

// Raw file access. Each returns false (or kNoHandle, or -1) on failure and sets `error`.
// kOpenRead refuses directories; kOpenRewrite creates or truncates and sets the date to now;
// kOpenAppend opens an existing file for reading and writing.
Handle OpenFile(const ShortStr& name, OpenMode mode, int32_t& error);
// Bytes read, 0 at the end of the file, -1 on failure.
int ReadFile(Handle h, uint8_t* buffer, int count, int32_t& error);
bool WriteFile(Handle h, const uint8_t* bytes, int count, int32_t& error);
bool CloseFile(Handle h, int32_t& error);
// Length of the file; the position afterwards is unspecified.
bool FileLength(Handle h, int64_t& length, int32_t& error);
bool ReadAt(Handle h, int64_t offset, uint8_t* buffer, int count, int32_t& error);
bool TruncateAt(Handle h, int64_t length, int32_t& error);
bool SeekToEnd(Handle h, int32_t& error);

// Console output. Backends that hold it back while standard output is no terminal build on
// console_buffer.cc: they supply WriteConsoleBytes (written at once, failures dropped) and say
// whether to hold back; FlushStandardOutput writes out what is held.
void WriteConsoleBytes(const uint8_t* bytes, int count);
void HoldBackConsoleOutput(bool hold_back);
void FlushStandardOutput();

// The value of the first entry named `name` (in any ASCII letter case when any_case) in an
// environment block of NUL-ended "NAME=value" entries closed by an empty one; "" when none.
ShortStr ValueInEnvironmentBlock(const char* block, const ShortStr& name, bool any_case);

// True for the characters that separate directories in this build's paths.
bool IsPathSeparator(uint8_t c);

// The failure handler given to StartRunTime; null before it.
extern FailureHandler on_failure;
// Maps a code address to the 32-bit failure address the report shows; never 0.
uint32_t FailureAddressOf(const void* code_address);

}  // namespace hatchlet::backend
