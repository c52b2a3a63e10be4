// The five text values of a job, the keywords that set them, and the macros of a runstring with
// the processor's environment that carries the same values.
#pragma once

#include "platform/processes.h"
#include "text/text.h"

namespace hatchlet {

// The five text values of a job. A config starts from the values the one before it left: a
// keyword that a later config leaves out keeps the earlier value, the runstring in its expanded
// form and the flagname completed once that job was sent. A "newest" line sets the filename to
// a mask, which the plan resolves to the newest file it matches; the two carry over together.
struct JobValues {
  ShortStr fileecho;
  ShortStr filename;
  ShortStr description;
  ShortStr runstring;
  ShortStr flagname;
  bool newest = false;  // the filename is a mask ("newest"), not a file ("filename")
};

// The values a config keyword sets, in the order of the fields; "when" and "sendif" have no
// field, and "newest" sets the filename's.
enum JobValue : uint8_t {
  kValueFileecho,
  kValueFilename,
  kValueDescription,
  kValueRunstring,
  kValueFlagname,
  kValueWhen,
  kValueSendif,
  kValueNewest,
  kJobValueCount,
};
// The value a config keyword sets, in any letter case; kJobValueCount for none.
JobValue JobValueOfKeyword(const ShortStr& keyword);
// Its keyword in lower case ("fileecho"), as messages name it.
const char* JobValueName(JobValue value);
// Its field; null for kValueWhen and kValueSendif.
ShortStr JobValues::*JobValueField(JobValue value);
// The first of the five values that the job lacks ("fileecho"), or null.
const char* FirstMissingValue(const JobValues& job);

// --- Macros and the processor's environment -------------------------------------------------

// One row per job value that a runstring can name: its macro (null for none), the value, and
// the variable of the processor's environment that holds it (in the builds that hand the
// processor its job's values). Macros are replaced in the rows' order.
struct MacroRow {
  const char* macro;
  ShortStr (*value)(const JobValues& job);
  const char* variable;
};
extern const MacroRow kMacroRows[];
extern const int kMacroRowCount;

// The runstring with its macros expanded in full, and with `origins` (room for 255 marks, may
// be null) marking each byte with the 1-based row of the macro that put it there, or 0. False,
// leaving `command` alone, when the result is longer than the build's interpreter takes whole;
// `length` is then the length in full, or -1 past 64 KiB.
bool ExpandJobMacros(const JobValues& job, ShortStr& command, uint8_t* origins, int32_t& length);
// The processor's environment values of the job.
ProcessorValues ProcessorValuesOf(const JobValues& job);

}  // namespace hatchlet
