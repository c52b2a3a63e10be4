// The run driver: reads each job config, plans its job once and carries the plan out.
// hatchlet-check shows the same plans, made by the same code, without carrying them out; it
// includes the parts it uses (job_plan.h, command_line.h), not this header.
#pragma once

#include "driver/command_line.h"
#include "driver/job_plan.h"
#include "driver/job_reading.h"
#include "driver/job_values.h"
#include "driver/schedule.h"
#include "text/clock.h"
#include "text/text.h"

namespace hatchlet {

// What a run knows of a flag file before it holds it: its date alone.
class RunFlagLooker : public FlagLooker {
 public:
  FlagLook Look(const ShortStr& name, const ShortStr& full_path) override;
};

// Carries out the plan of a job; false when it failed: it stopped the run (with keep-going: it
// failed alone), or was left for a later run.
bool CarryOutPlan(const JobReading& reading, JobPlan& plan, const ClockMoment& moment,
                  const RunOptions& options);

// The whole run; ends the process.
[[noreturn]] void RunHatchlet(int argc, char** argv);

}  // namespace hatchlet
