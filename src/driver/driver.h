// The run driver: the job record, the job configuration reader and the steps of one run.
#pragma once

#include "config/config.h"
#include "platform/platform.h"
#include "text/text.h"

namespace hatchlet {

// The one job record of the run. Never cleared: a keyword that a later config file leaves out
// keeps the value an earlier file stored.
struct JobRecord {
  ShortStr fileecho;
  ShortStr filename;
  ShortStr description;
  ShortStr runstring;  // expanded in place before the processor runs
  ShortStr flagname;   // completed with the program directory when it names none
  bool DueToday = false;
  bool SkipJob = false;
};

extern JobRecord Job;
extern ShortStr ConfigName;
// False when the argument was too long to be held whole in ConfigName.
extern bool ConfigNameFits;
// The one moment that decides the current job: its schedule, its sent-today test and the date
// of its flag file, read when its config starts to be handled, so that midnight during a long
// processor or a long read neither loses a day nor sends on two.
extern ClockMoment JobMoment;

// The reader of job config files: the six job keywords and the "when" schedule.
class JobConfigReader : public ConfigReader {
 public:
  bool HandleKeyword(const ShortStr& keyword, const ShortStr& value) override;
  void UnknownKeyword(const ShortStr& keyword, const ShortStr& value) override;
  void ParseWhen(const ShortStr& value);
};

int32_t TodayDayOfMonth();
int32_t TodayDayOfWeek();

// The steps of one run, in the order the driver calls them. A stop request ends the run at the
// next of them.
void StopIfRequested();
void CheckCommandLine();
[[noreturn]] void ShowUsage();
void ParseConfiguration();
void CheckSentToday();
void ExpandMacros();
void RunProcessor();
void FinishJob();
void ShowMemoryLeak();

// The whole run; ends the process.
[[noreturn]] void RunHatchlet(int argc, char** argv);

}  // namespace hatchlet
