// The run's log, read for each config's last result: the lines that name the config as the run
// names it (its upper-cased full path), after the date and time. A log is the sysop's file but
// anyone who can write it can write anything into it: a line longer than any a run writes, or
// one that does not read as a run's line, is passed over.
#include "check/check.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

constexpr int kLongestLogLine = 1024;  // a path and a fatal text of 255 bytes each, and more
constexpr int kStampLength = 19;       // "YYYY-MM-DD HH:MM:SS"
constexpr int kShownStamp = 16;        // without the seconds, as LAST SENT shows a date
constexpr int kLogBufferSize = 8192;

bool IsStamp(const uint8_t* line, int length) {
  static const char kForm[] = "0000-00-00 00:00:00 ";
  if (length <= kStampLength) return false;
  for (int i = 0; i <= kStampLength; ++i) {
    bool digit = line[i] >= '0' && line[i] <= '9';
    if (kForm[i] == '0' ? !digit : line[i] != static_cast<uint8_t>(kForm[i])) return false;
  }
  return true;
}

bool Is(const uint8_t* text, int length, const char* word, bool whole) {
  int n = 0;
  for (; word[n] != 0; ++n) {
    if (n >= length || text[n] != static_cast<uint8_t>(word[n])) return false;
  }
  return !whole || n == length;
}

ShortStr Bytes(const uint8_t* text, int length) {
  ShortStr s;
  for (int i = 0; i < length && i < 255; ++i) s.Append(text[i]);
  return s;
}

// "failed" and what ended the processor, from "failed: TEXT (exit code 3) in 1.2 s": the
// bracket at the line's end, before its time, when it is one a run writes.
ShortStr FailureText(const uint8_t* rest, int length) {
  int end = length;
  for (int i = length - 1; i >= 0; --i) {
    if (Is(rest + i, length - i, " in ", false)) {
      if (length >= 2 && rest[length - 1] == 's' && rest[length - 2] == ' ') end = i;
      break;
    }
  }
  if (end == 0 || rest[end - 1] != ')') return "failed";
  for (int i = end - 1; i >= 0; --i) {
    if (rest[i] != '(') continue;
    const uint8_t* inside = rest + i + 1;
    int n = end - i - 2;
    if (i > 0 && rest[i - 1] == ' ' &&
        (Is(inside, n, "exit code ", false) || Is(inside, n, "signal ", false) ||
         Is(inside, n, "stopped after ", false))) {
      return ShortStr("failed (") + Printable(Bytes(inside, n)) + ")";
    }
    break;
  }
  return "failed";
}

}  // namespace

bool TakeLogLine(const uint8_t* line, int length, const ShortStr& config, LogResult& result) {
  if (!IsStamp(line, length)) return false;
  int at = kStampLength + 1;
  int name = config.Length();
  if (name == 0 || length < at + name + 1) return false;
  for (int i = 1; i <= name; ++i) {
    if (line[at + i - 1] != config[i]) return false;
  }
  if (line[at + name] != ' ') return false;
  const uint8_t* rest = line + at + name + 1;
  int n = length - (at + name + 1);
  LogResult::Kind kind;
  ShortStr text;
  if (Is(rest, n, "sent ", false)) {
    kind = LogResult::kSent;
    text = "sent";
  } else if (Is(rest, n, "marked as sent", true)) {
    kind = LogResult::kSent;
    text = "marked as sent";
  } else if (Is(rest, n, "failed: ", false)) {
    kind = LogResult::kFailed;
    text = FailureText(rest, n);
  } else if (Is(rest, n, "left: ", false)) {
    kind = LogResult::kLeft;
    text = "left";
  } else {
    // "held by another run" says nothing of the job's own result; anything else is no run's.
    return Is(rest, n, "held by another run", true);
  }
  result.kind = kind;
  result.when = Bytes(line, kShownStamp);
  result.text = text;
  if (kind == LogResult::kSent) result.failures = 0;
  if (kind == LogResult::kFailed) ++result.failures;
  return true;
}

bool ReadRunLog(const ShortStr& log, const ShortStr* configs, int count, LogResult* results) {
  TextFile file;
  ClearIoError();
  if (!OpenForReading(file, log)) {
    ClearIoError();
    return false;
  }
  file.SetBuffer(kLogBufferSize);
  static uint8_t line[kLongestLogLine];
  while (IoOk() && !file.AtEnd()) {
    int length = 0;
    bool too_long = false;
    for (bool ended = false; !ended && IoOk();) {
      ShortStr part = file.ReadLinePart(ended);
      if (length + part.Length() > kLongestLogLine) too_long = true;
      for (int i = 1; i <= part.Length() && !too_long; ++i) line[length++] = part[i];
      if (part.Empty() && !ended) break;
    }
    if (too_long) continue;
    for (int c = 0; c < count; ++c) TakeLogLine(line, length, configs[c], results[c]);
  }
  bool read = IoOk();
  file.Close();
  ClearIoError();
  return read;
}

}  // namespace hatchlet
