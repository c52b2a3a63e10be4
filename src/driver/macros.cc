// The runstring's macros and the processor's environment, from one table.
#include "driver/job_values.h"
#include "platform/paths.h"

namespace hatchlet {
namespace {

ShortStr FileEchoOf(const JobValues& job) { return job.fileecho; }
ShortStr FileNameOf(const JobValues& job) { return job.filename; }
ShortStr FileNameOnlyOf(const JobValues& job) { return NamePart(job.filename); }
ShortStr DescriptionOf(const JobValues& job) { return job.description; }
ShortStr FlagNameOf(const JobValues& job) { return job.flagname; }

}  // namespace

// In the order the macros are replaced: text that an earlier macro put in is searched by the
// later ones.
const MacroRow kMacroRows[] = {
    {"@FileName@", FileNameOf, "HATCHLET_FILENAME"},
    {"@FileNameOnly@", FileNameOnlyOf, "HATCHLET_FILENAMEONLY"},
    {"@FileEcho@", FileEchoOf, "HATCHLET_FILEECHO"},
    {"@Description@", DescriptionOf, "HATCHLET_DESCRIPTION"},
    {nullptr, FlagNameOf, "HATCHLET_FLAGNAME"},
};
const int kMacroRowCount = sizeof kMacroRows / sizeof kMacroRows[0];
static_assert(sizeof kMacroRows / sizeof kMacroRows[0] <= ProcessorValues::kMost,
              "room for every row's variable");

bool ExpandJobMacros(const JobValues& job, ShortStr& command, uint8_t* origins, int32_t& length) {
  MacroReplacement rows[kMacroRowCount];
  int count = 0;
  for (const MacroRow& row : kMacroRows) {
    // A row without a macro still counts, so that an origin names the row itself.
    rows[count++] = {row.macro != nullptr ? ShortStr(row.macro) : ShortStr(), row.value(job)};
  }
  // In full before the length is judged: a later macro may make the text shorter again. A
  // command cut short is a different command; it must never run.
  ShortStr expanded = job.runstring;
  if (!ExpandInFull(expanded, rows, count, MaxCommandLength(), origins, &length)) return false;
  command = expanded;
  return true;
}

ProcessorValues ProcessorValuesOf(const JobValues& job) {
  ProcessorValues values;
  for (const MacroRow& row : kMacroRows) {
    values.variables[values.count++] = {row.variable, row.value(job)};
  }
  return values;
}

}  // namespace hatchlet
