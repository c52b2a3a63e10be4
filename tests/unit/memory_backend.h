// A platform backend that keeps its files in memory, for the suites that run the shared platform
// code, the config reader and the exit report without a disk: any file call can be made to fail,
// a file can be made unreadable from an offset on, standard output is captured and the clock
// shows what the test sets.
//
// It implements the file functions of platform/backend.h and the few services of
// platform/platform.h that those suites reach (full paths, the error-copy place, the clock,
// standard output, the first look at a flag file and its lock, and the
// processor). The test executable links it with the shared sources alone, so no system backend
// comes along.
//
// Names: the backend's full form of a name is "M:\" and the name, unless it already starts so;
// files are found by that form, byte for byte.
#pragma once

#include <cstdint>
#include <string>

#include "platform/backend.h"
#include "platform/platform.h"

namespace hatchlet::memory_backend {

enum class Call {
  kOpen,
  kRead,
  kWrite,
  kClose,
  kLength,
  kReadAt,
  kTruncate,
  kSeekToEnd,
  kSetDate,
  kDelete
};

// Forgets every file, handle, planned failure, call count and console byte; the clock shows
// 2024-03-05 07:08:09 again and no source position is known.
void Reset();

// The full form of a name, as FullPath gives it.
std::string FullName(const std::string& name);

// Files, by any name that has the full form in question; a new file is dated by the clock.
void Put(const std::string& name, const std::string& bytes);
std::string Get(const std::string& name);  // "<missing>" for a missing file
bool Exists(const std::string& name);
PackedFileTime DateOf(const std::string& name);  // kMissingFile for a missing file

// The nth call of that kind from now on (1: the next one) fails with `error` and does nothing
// else; a failing CloseFile still releases its handle, as the systems do. Each plan fails once.
void FailCall(Call call, int nth, int32_t error);
// Reads of the file deliver its bytes up to `offset`, then fail with errors::kDiskRead: the read
// that reaches the offset stops short at it, and the next one fails.
void FailReadsFrom(const std::string& name, int64_t offset);

// Calls made since Reset, failed ones included.
int Calls(Call call);
int OpenHandles();

// What was written to standard output since Reset.
std::string ConsoleText();

// What ReadDate, ReadTime and ReadMoment give from now on.
void SetClock(const DateParts& now);

// What FindSourcePosition gives for every address; an empty file: no position is known.
void SetSourcePosition(const std::string& file, int32_t line);

// The job's lock, a stand-in: HoldFlagFile runs `meanwhile` first, as another run would act
// while this one takes the lock, then makes a missing flag file dated 1980-01-01 and answers
// `answer` (kCannotBeMade, kHeldByRun and kInUse make nothing; kByReader lets go again,
// removing what it made).
// DateHeldFlag dates the held file, unless SetFlagDating gave another answer; ReleaseHeldFlag
// removes it when it was made for the lock. Reset: held at once, nothing happens meanwhile.
void SetFlagLock(FlagHold answer, void (*meanwhile)() = nullptr);
void SetFlagDating(FlagDating answer);
std::string ConsoleAtDating();  // what standard output had when DateHeldFlag was called
int FlagHolds();                // HoldFlagFile calls since Reset
bool FlagHeld();                // a flag file is held now
std::string RunCommands();      // what RunCommandInterpreter was given, a line each
// How RunCommandInterpreter's "processor" ends (Reset: with 0), and the limit it was given last.
void SetProcessorEnd(const ProcessorEnd& end);
int32_t LimitSeconds();
std::string LogText();  // what AppendLogLine was given: "LOG: " + the bytes, each time
// Runs while RunCommandInterpreter "runs the processor", as the clock passing midnight would.
void SetWhileRunning(void (*hook)());

}  // namespace hatchlet::memory_backend
