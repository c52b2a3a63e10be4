// Reading one job config: the values it leaves, where each came from, its schedule, and where the
// reading stopped.
#pragma once

#include "config/config.h"
#include "driver/job_values.h"
#include "driver/schedule.h"
#include "text/clock.h"
#include "text/text.h"

namespace hatchlet {

// Where a value of the job came from.
struct ValueOrigin {
  bool set = false;             // a line of this config set it; else it was carried over
  ShortStr where;               // FILE(LINE) of that line, when the notes want origins
  bool cut_by_comment = false;  // that line's comment more likely cut the value than followed it
};

// When a due job not sent today is sent: always, only when its file is there, or only when it
// is there and changed or arrived after the last send.
enum class SendIf : uint8_t { kAlways, kExists, kChanged };

// What the reader found in one config: the values as it left them, the schedule, and where it
// stopped, if it did.
struct JobReading {
  JobValues values;
  ValueOrigin origins[kJobValueCount];
  ShortStr when;  // the last when line's value, as written
  Schedule schedule;
  bool due = false;        // by the last when line, on the moment's day; false without one
  bool when_read = false;  // a when line was read, in the file or its includes
  SendIf sendif = SendIf::kAlways;  // by the last sendif line; always without one
  int warnings = 0;        // the reading's warnings, printed or recorded
  ShortStr full_path;      // the config's full path as the diagnostics show it
  ShortStr opened_path;    // its full path as it was opened, letter case kept (the run's log)
  ShortStr stop;           // the fatal text that ended the reading; empty when it did not stop
  bool stopped = false;    // the reading, or the config's name, stops the run
  ParseResult result = ParseOk;
  bool name_cut = false;         // the stop is a config name longer than 255 bytes
  bool line_cut = false;         // the stop is a line longer than what is read of it
  bool nested_too_deep = false;  // the stop is an INCLUDE past the deepest level read
};

// Where the reader's warnings go: the run prints them as they come; the check records them,
// and asks where each value came from, which a run has no use for.
class ReadingNotes {
 public:
  virtual ~ReadingNotes() = default;
  // The located text, without "Warning: ".
  virtual void Warn(const ShortStr& text) = 0;
  virtual bool WantsOrigins() const { return false; }
};

// Reads the config `name` (false `name_fits`: the argument was longer than 255 bytes) with the
// job's values starting from `carried`, judging its schedule on the moment's day.
JobReading ReadJob(const ShortStr& name, bool name_fits, const JobValues& carried,
                   const ClockMoment& moment, ReadingNotes& notes);

}  // namespace hatchlet
