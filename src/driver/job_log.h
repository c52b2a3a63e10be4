// The run's log (--log=FILE): one line per config whose result a sysop must hear of, written
// once the job's lock is let go, stamped at writing. The log never decides a job: a line that
// cannot be written gives one warning in the run, and the run goes on.
#pragma once

#include "driver/job_plan.h"
#include "platform/platform.h"
#include "text/text.h"

namespace hatchlet {

class JobLog {
 public:
  JobLog(const RunOptions& options, const ShortStr& config) : options_(options), config_(config) {}
  // Appends "YYYY-MM-DD HH:MM:SS " + the config + " " + result + CR LF; nothing without --log.
  void Write(const ShortStr& result, const ShortStr& detail = ShortStr()) const;

 private:
  const RunOptions& options_;
  ShortStr config_;
};

// The log's words for a processor that failed, after the fatal text: " (exit code N)",
// " (signal NAME)" or " (stopped after MINUTES minutes)".
ShortStr ProcessorEndText(const ProcessorEnd& end, int32_t timeout_minutes);
// " in S.S s": the time between two readings of the clock, to a tenth of a second.
ShortStr TookText(const ClockTime& start, const ClockTime& end);

}  // namespace hatchlet
