// The in-memory backend of memory_backend.h.
#include "memory_backend.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace hatchlet {
namespace {

// The highest value of Call plus one, so that each kind has its own slot in State::calls: kOpen is
// 0 and kDelete 9, which gives 10. This holds only while kDelete is the last enumerator.
constexpr int kCallKinds = static_cast<int>(memory_backend::Call::kDelete) + 1;
constexpr char kRoot[] = "M:\\";

struct File {
  std::string bytes;
  PackedFileTime date = 0;
  int64_t unreadable_from = -1;  // -1: readable throughout
};

// Holds the file's name and not a pointer to it, so each use looks the file up again. The position
// belongs to the handle: two handles on one file move independently.
struct Opening {
  std::string name;
  int64_t position = 0;
  bool reads = false;
  bool writes = false;
};

struct Plan {
  memory_backend::Call call;
  int at;  // the call count at which it fails
  int32_t error;
};

// Everything a test can change lives here, and the initial values are what Reset restores. A new
// field needs an initial value that means "nothing set up yet".
struct State {
  std::map<std::string, File> files;
  std::map<backend::Handle, Opening> handles;
  // Counts up without reusing a number, so a closed handle stays invalid until Reset.
  backend::Handle next_handle = 3;
  std::vector<Plan> plans;
  int calls[kCallKinds] = {};
  std::string console;
  DateParts clock{2024, 3, 5, 7, 8, 9};
  std::string source_file;
  int32_t source_line = 0;
  FlagHold hold_answer = FlagHold::kHeld;
  FlagDating dating_answer = FlagDating::kDated;
  std::string console_at_dating;
  void (*while_locking)() = nullptr;
  int holds = 0;
  std::string held;  // the full name of the held flag file, "" for none
  bool held_made = false;
  std::string commands;
  void (*while_running)() = nullptr;
  ProcessorEnd processor_end;
  int32_t limit_seconds = 0;
  std::string log;
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
State& S() {
  static State state;
  return state;
}

// Goes by the stored length and not by a terminator, so a zero byte inside the text is kept.
std::string Text(const ShortStr& s) {
  return std::string(reinterpret_cast<const char*>(s.Bytes()), static_cast<size_t>(s.Length()));
}

// Counts the call; true when a plan makes it fail, with its error in `error`.
bool Fails(memory_backend::Call call, SystemError& error) {
  // The count rises before the plans are searched, so a plan's `at` names the call being made now.
  // `error` stays untouched when no plan matches, and returning right after the erase keeps the
  // invalidated iterator from being used.
  State& s = S();
  int count = ++s.calls[static_cast<int>(call)];
  for (auto it = s.plans.begin(); it != s.plans.end(); ++it) {
    if (it->call == call && it->at == count) {
      error = it->error;
      s.plans.erase(it);
      return true;
    }
  }
  return false;
}

// The open file behind a handle with the access asked for; null with the error set otherwise.
Opening* Opened(backend::Handle h, bool reading, bool writing, SystemError& error) {
  // With both flags false this checks only that the handle is open, which is how FileLength,
  // SeekToEnd and SetFileDate use it. The pointer stays good until the handle is closed or the
  // state is reset, as map entries do not move.
  auto it = S().handles.find(h);
  if (it == S().handles.end()) {
    error = errors::kInvalidHandle;
    return nullptr;
  }
  if ((reading && !it->second.reads) || (writing && !it->second.writes)) {
    error = errors::kAccessDenied;
    return nullptr;
  }
  return &it->second;
}

// The lookup inserts what it does not find: a handle whose file was deleted meanwhile gets an
// empty file with date 0 under the old name.
File& FileOf(const Opening& open) { return S().files[open.name]; }

PackedFileTime Now() { return PackFileTime(S().clock); }

}  // namespace

// --- What the tests see -----------------------------------------------------------------------

namespace memory_backend {

// Open handles vanish without a CloseFile, and numbering starts at 3 again, so a handle from
// before must not be used afterwards: it could name a new opening.
void Reset() { S() = State(); }

std::string FullName(const std::string& name) {
  // sizeof counts the terminator, so the prefix compared is 3 bytes long. "a.cfg" becomes
  // "M:\a.cfg", which is then left as it is; "m:\a.cfg" gets the prefix too, since case matters.
  return name.compare(0, sizeof kRoot - 1, kRoot) == 0 ? name : kRoot + name;
}

void Put(const std::string& name, const std::string& bytes) {
  // An existing entry keeps its unreadable_from, so replacing the bytes does not lift a limit set
  // by FailReadsFrom.
  File& file = S().files[FullName(name)];
  file.bytes = bytes;
  file.date = Now();
}

std::string Get(const std::string& name) {
  auto it = S().files.find(FullName(name));
  return it == S().files.end() ? "<missing>" : it->second.bytes;
}

bool Exists(const std::string& name) { return S().files.count(FullName(name)) != 0; }

PackedFileTime DateOf(const std::string& name) {
  auto it = S().files.find(FullName(name));
  return it == S().files.end() ? kMissingFile : it->second.date;
}

void FailCall(Call call, int nth, int32_t error) {
  // Turns the relative `nth` into an absolute count: after 3 opens, nth 2 is stored as 5, and the
  // fifth open fails.
  S().plans.push_back({call, S().calls[static_cast<int>(call)] + nth, error});
}

void FailReadsFrom(const std::string& name, int64_t offset) {
  // For a missing name this makes an empty file with date 0.
  S().files[FullName(name)].unreadable_from = offset;
}

int Calls(Call call) { return S().calls[static_cast<int>(call)]; }
int OpenHandles() { return static_cast<int>(S().handles.size()); }
std::string ConsoleText() { return S().console; }
void SetClock(const DateParts& now) { S().clock = now; }

void SetSourcePosition(const std::string& file, int32_t line) {
  S().source_file = file;
  S().source_line = line;
}

void SetFlagLock(FlagHold answer, void (*meanwhile)()) {
  S().hold_answer = answer;
  S().while_locking = meanwhile;
}

void SetFlagDating(FlagDating answer) { S().dating_answer = answer; }
std::string ConsoleAtDating() { return S().console_at_dating; }

int FlagHolds() { return S().holds; }
bool FlagHeld() { return !S().held.empty(); }
std::string RunCommands() { return S().commands; }
void SetProcessorEnd(const ProcessorEnd& end) { S().processor_end = end; }
int32_t LimitSeconds() { return S().limit_seconds; }
std::string LogText() { return S().log; }
void SetWhileRunning(void (*hook)()) { S().while_running = hook; }

}  // namespace memory_backend

using memory_backend::Call;

// --- The backend's file functions ------------------------------------------------------------

backend::Handle backend::OpenFile(const ShortStr& name, OpenMode mode, SystemError& error) {
  if (Fails(Call::kOpen, error)) return kNoHandle;
  State& s = S();
  std::string full = memory_backend::FullName(Text(name));
  bool exists = s.files.count(full) != 0;
  if (mode == kOpenCreateNew && exists) {
    error = errors::kAccessDenied;
    return kNoHandle;
  }
  // Only the two creating modes may go on without an existing file.
  if (!exists && mode != kOpenRewrite && mode != kOpenCreateNew) {
    error = errors::kFileNotFound;
    return kNoHandle;
  }
  // Rewriting empties an existing file at once, before anything is written, and dates it by the
  // clock.
  if (mode == kOpenRewrite || mode == kOpenCreateNew) {
    File& file = s.files[full];
    file.bytes.clear();
    file.date = Now();
  }
  // The position starts at 0 in every mode, kOpenAppend included: writes go to the end only after
  // SeekToEnd.
  Opening open;
  open.name = full;
  open.reads = mode == kOpenRead || mode == kOpenAppend;
  open.writes = mode != kOpenRead;
  s.handles[s.next_handle] = open;
  return s.next_handle++;
}

int backend::ReadFile(Handle h, uint8_t* buffer, int count, SystemError& error) {
  if (Fails(Call::kRead, error)) return -1;
  Opening* open = Opened(h, true, false, error);
  if (open == nullptr) return -1;
  const File& file = FileOf(*open);
  int64_t end = static_cast<int64_t>(file.bytes.size());
  if (file.unreadable_from >= 0) {
    // Checked before the end of the file, so a limit equal to the size also fails the read that
    // would have reported the end: with 15 bytes and a limit of 15, the first large read gives 15
    // and the next gives -1.
    if (open->position >= file.unreadable_from) {
      error = errors::kDiskRead;
      return -1;
    }
    end = std::min(end, file.unreadable_from);
  }
  // The difference is negative when the file was shortened below this handle's position; the
  // result is then 0, which means end of file.
  int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, end - open->position));
  std::memcpy(buffer, file.bytes.data() + open->position, static_cast<size_t>(n));
  open->position += n;
  return static_cast<int>(n);
}

bool backend::WriteFile(Handle h, const uint8_t* bytes, int count, SystemError& error) {
  if (Fails(Call::kWrite, error)) return false;
  Opening* open = Opened(h, false, true, error);
  if (open == nullptr) return false;
  File& file = FileOf(*open);
  size_t at = static_cast<size_t>(open->position);
  // Grows the file only as far as needed and leaves bytes beyond the written range alone: 5 bytes
  // at position 8 of a 10-byte file make it 13 long. A gap before the position is filled with zero
  // bytes.
  if (file.bytes.size() < at + static_cast<size_t>(count)) file.bytes.resize(at + count);
  std::memcpy(&file.bytes[at], bytes, static_cast<size_t>(count));
  open->position += count;
  file.date = Now();
  return true;
}

bool backend::CloseFile(Handle h, SystemError& error) {
  bool failed = Fails(Call::kClose, error);
  if (S().handles.erase(h) == 0) {
    // A planned error takes precedence over the one for an unknown handle.
    if (!failed) error = errors::kInvalidHandle;
    return false;
  }
  return !failed;
}

bool backend::FileLength(Handle h, int64_t& length, SystemError& error) {
  if (Fails(Call::kLength, error)) return false;
  Opening* open = Opened(h, false, false, error);
  if (open == nullptr) return false;
  // The full size, whatever FailReadsFrom has set: a file can report more bytes than can be read.
  length = static_cast<int64_t>(FileOf(*open).bytes.size());
  return true;
}

bool backend::ReadAt(Handle h, int64_t offset, uint8_t* buffer, int count, SystemError& error) {
  if (Fails(Call::kReadAt, error)) return false;
  Opening* open = Opened(h, true, false, error);
  if (open == nullptr) return false;
  const File& file = FileOf(*open);
  // All or nothing, unlike ReadFile: the range must end within the file and no later than the
  // limit. In a 20-byte file with a limit of 9, 5 bytes at offset 4 are read and 6 fail. The
  // handle's position is neither used nor moved.
  if (offset < 0 || offset + count > static_cast<int64_t>(file.bytes.size()) ||
      (file.unreadable_from >= 0 && offset + count > file.unreadable_from)) {
    error = errors::kDiskRead;
    return false;
  }
  std::memcpy(buffer, file.bytes.data() + offset, static_cast<size_t>(count));
  return true;
}

bool backend::TruncateAt(Handle h, int64_t length, SystemError& error) {
  if (Fails(Call::kTruncate, error)) return false;
  Opening* open = Opened(h, false, true, error);
  if (open == nullptr) return false;
  File& file = FileOf(*open);
  // Only ever shortens: a greater length succeeds and changes nothing. Positions and the date stay
  // as they were.
  if (length < static_cast<int64_t>(file.bytes.size())) file.bytes.resize(length);
  return true;
}

bool backend::SeekToEnd(Handle h, SystemError& error) {
  if (Fails(Call::kSeekToEnd, error)) return false;
  Opening* open = Opened(h, false, false, error);
  if (open == nullptr) return false;
  open->position = static_cast<int64_t>(FileOf(*open).bytes.size());
  return true;
}

bool backend::SetFileDate(Handle h, PackedFileTime when, SystemError& error) {
  if (Fails(Call::kSetDate, error)) return false;
  Opening* open = Opened(h, false, false, error);
  if (open == nullptr) return false;
  // A later WriteFile dates the file by the clock again, so a date meant to last is set after the
  // last write.
  FileOf(*open).date = when;
  return true;
}

bool backend::DeleteFile(const ShortStr& name, SystemError& error) {
  if (Fails(Call::kDelete, error)) return false;
  if (S().files.erase(memory_backend::FullName(Text(name))) == 0) {
    error = errors::kFileNotFound;
    return false;
  }
  return true;
}

// --- The other services the suites reach -----------------------------------------------------

bool FullPathFits(const ShortStr& name, ShortStr& full) {
  std::string text = memory_backend::FullName(Text(name));
  full = ShortStr(text.data(), text.size());
  // Measured on the std::string, because `full` itself cannot hold more than kCapacity bytes to
  // measure.
  return text.size() <= static_cast<size_t>(ShortStr::kCapacity);
}

bool ErrorCopyPath(const ShortStr& name, ShortStr& path) { return FullPathFits(name, path); }

void WriteStandardOutput(const uint8_t* bytes, int count) {
  S().console.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
}

ClockMoment ReadDate() {
  const DateParts& d = S().clock;
  std::chrono::year_month_day ymd{std::chrono::year{d.year},
                                  std::chrono::month{static_cast<unsigned>(d.month)},
                                  std::chrono::day{static_cast<unsigned>(d.day)}};
  // Worked out from the calendar date, counting from Sunday as 0: the clock's initial 2024-03-05
  // is a Tuesday and gives 2.
  std::chrono::weekday weekday{std::chrono::sys_days{ymd}};
  return ClockMoment{{d.year, d.month, d.day, 0, 0, 0}, static_cast<int32_t>(weekday.c_encoding())};
}

ClockTime ReadTime() {
  const DateParts& d = S().clock;
  return ClockTime{d.hour, d.minute, d.second, 0};
}

ClockMoment ReadMoment() { return ClockMoment{S().clock, ReadDate().weekday}; }

bool FindSourcePosition(uint32_t, ShortStr& file, int32_t& line) {
  if (S().source_file.empty()) return false;
  file = ShortStr(S().source_file.data(), S().source_file.size());
  line = S().source_line;
  return true;
}

uint32_t backend::FailureAddressOf(const void*) { return 0x00010000; }

// The flag file's lock, as memory_backend.h tells.
FlagHold HoldFlagFile(const ShortStr& flagname) {
  // One flag is held at a time: a hold left from before ends first, and its file goes if the lock
  // had made it.
  ReleaseHeldFlag();
  State& s = S();
  ++s.holds;
  // Runs before the answer and the files are looked at, so the hook can still change both. A flag
  // file it puts there counts as existing, and releasing the lock leaves it in place.
  if (s.while_locking != nullptr) s.while_locking();
  if (s.hold_answer == FlagHold::kCannotBeMade || s.hold_answer == FlagHold::kHeldByRun ||
      s.hold_answer == FlagHold::kInUse) {
    return s.hold_answer;
  }
  std::string full = memory_backend::FullName(Text(flagname));
  // Must be settled before the next line, which creates the entry.
  s.held_made = s.files.count(full) == 0;
  if (s.held_made) s.files[full].date = PackFileTime(DateParts{1980, 1, 1, 0, 0, 0});
  s.held = full;
  // Comes after held and held_made are set, since the release works from them.
  if (s.hold_answer == FlagHold::kByReader) ReleaseHeldFlag();
  return s.hold_answer;
}

PackedFileTime HeldFlagDate() {
  const State& s = S();
  if (s.held.empty() || s.files.count(s.held) == 0) return kMissingFile;
  return s.files.at(s.held).date;
}

FlagDating DateHeldFlag(PackedFileTime when) {
  State& s = S();
  // When the file has gone, the hold is not cleared here; it lasts until ReleaseHeldFlag.
  if (s.held.empty() || s.files.count(s.held) == 0) return FlagDating::kFailed;
  s.console_at_dating = s.console;
  if (s.dating_answer == FlagDating::kDated) s.files[s.held].date = when;
  // Ends the hold without removing the file, whatever the answer: one made for the lock stays,
  // with its 1980 date if the dating did not succeed. A ReleaseHeldFlag after this does nothing.
  s.held.clear();
  s.held_made = false;
  return s.dating_answer;
}

void ReleaseHeldFlag() {
  State& s = S();
  // held_made is false when nothing is held, so a call without a hold is harmless; a flag file
  // that existed before the lock is kept.
  if (s.held_made) s.files.erase(s.held);
  s.held.clear();
  s.held_made = false;
}

// The processor: noted, and never started.
ProcessorEnd RunCommandInterpreter(const ShortStr& command, const ProcessorValues&,
                                   const ProcessorLimit& limit) {
  S().commands += Text(command) + "\n";
  S().limit_seconds = limit.seconds;
  // The command and limit are noted by now, and processor_end is read only afterwards, so the hook
  // can still choose how this run ends.
  if (S().while_running != nullptr) S().while_running();
  return S().processor_end;
}
bool ProcessorLimitHonoured() { return true; }
// The run's log: its lines kept in memory, under the log's name.
bool AppendLogLine(const ShortStr& name, const uint8_t* bytes, int count) {
  // No line break is added: the text shows the line ends exactly as the caller gave them.
  S().log += Text(name) + ": " + std::string(reinterpret_cast<const char*>(bytes), count);
  return true;
}
bool StopRequested() { return false; }
int MaxCommandLength() { return ShortStr::kCapacity; }
QuotingStyle InterpreterQuoting() { return QuotingStyle::kWindowsCmd; }
// Matches the drive letter that kRoot puts before every name.
PathStyle backend::BuildPathStyle() { return PathStyle::kDrive; }

PackedFileTime FileDate(const ShortStr& name) { return memory_backend::DateOf(Text(name)); }
PackedFileTime FileArrivalDate(const ShortStr& name) { return FileDate(name); }
// Finds nothing and leaves the array as it was, without emptying it.
void FindFileMatches(const ShortStr&, GrowableArray<FileMatch>&) { PlatformStatus = SystemError(); }
// Files in memory have no owners and one name each.
FlagEntry FirstLookAtFlag(const ShortStr& name) { return {FlagPlace::kUsable, FileDate(name)}; }

// What the rest of the run needs, which comes along with the driver and is never asked for.
int ArgumentCount() { return 0; }
ShortStr Argument(int) { return ShortStr(); }
bool ArgumentFits(int) { return true; }
ShortStr BuildTag() { return "MEM"; }
int32_t HeapMeterSample() { return 0; }
void StartRunTime(int, char**, FailureHandler) {}

// Nothing the suites do ends the program; a test that gets here has found a fault.
void EndProcess(int32_t exit_code) {
  // Printed first, as abort would not pass the code on.
  std::fprintf(stderr, "the program ended with code %d\n", static_cast<int>(exit_code));
  std::abort();
}

}  // namespace hatchlet
