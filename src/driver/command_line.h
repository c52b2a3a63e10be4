// The run's command line: the table of options that both programs read, and the run's own
// reading of its arguments.
#pragma once

#include "driver/job_plan.h"
#include "text/text.h"

namespace hatchlet {

// At most this many configs; more are refused before any file is read.
inline constexpr int kMostConfigs = 255;
// One row per option, read by the run's and the check's command lines, by both programs' help
// texts and by the check's banner, so that an option is added in one place.
enum class OptionKind : uint8_t {
  kSets,          // sets the run option `sets`
  kTakes,         // gives its value to the run option that `takes` sets
  kHelp,          // the usage and these rows
  kVersion,       // the banner alone
  kEndOfOptions,  // "--": what follows are configs
  kOwn,           // one of the reading program's own, told apart by `own`
};
enum class OptionValue : uint8_t {
  kNone,
  kRequired,  // "--name=VALUE", or the next argument
  kOptional,  // "--name=VALUE", or nothing
};
struct OptionRow {
  const char* long_name;             // "--keep-going"
  const char* short_name = nullptr;  // "-k"; null for none
  OptionKind kind;
  bool RunOptions::*sets = nullptr;  // kSets: the run option it sets; null for the others
  int own = 0;                       // kOwn: the reading program's code for it
  OptionValue value = OptionValue::kNone;
  const char* value_name = nullptr;  // in the help text ("YYYY-MM-DD"); null without a value
  const char* help[2];               // its help text, one or two lines
  // Whether this build honours it (a build that cannot takes it for an unknown option and its
  // help does not list it); null: every build.
  bool (*honoured)() = nullptr;
  // kTakes: sets its run option from the value; false for a value it cannot take.
  bool (*takes)(const ShortStr& value, RunOptions& options) = nullptr;
};
struct OptionTable {
  const OptionRow* rows;
  int count;
};
extern const OptionTable kRunOptions;

// Whether an argument before the configs is an option at all: a name of two or more bytes that
// begins with "-" and holds no "?".
bool IsOptionArgument(const ShortStr& argument);
// The row that the option argument names in the table, with the value attached to it after "="
// (`attached` tells whether there was one); null for none of its rows.
const OptionRow* FindOption(const OptionTable& table, const ShortStr& argument, ShortStr& value,
                            bool& attached);
// The rows' lines of a help text, "  -k, --keep-going  a config that ...", their texts aligned.
void ForEachHelpLine(const OptionTable* tables, int table_count, void (*line)(const ShortStr&));
// Whether the first config's name asks for the usage text: it holds a "?".
bool AsksForUsage(const ShortStr& first_config);

struct RunCommandLine {
  enum Action : uint8_t { kRun, kUsage, kHelp, kVersion } action = kRun;
  RunOptions options;
  int first_config = 1;  // argument index
  int config_count = 0;
  // kUsage for an option refused: "Unknown option - " or "Wrong value of option - " + it.
  ShortStr refused;
};
RunCommandLine ReadRunCommandLine();
// "usage: " + the program's name + " config1 [config2 [config3 [...]]]".
ShortStr UsageText();
inline constexpr char kTooManyConfigs[] = "too many configs (at most 255)";
inline constexpr char kUnknownOption[] = "Unknown option - ";
inline constexpr char kWrongOptionValue[] = "Wrong value of option - ";
// The limits of --timeout, in minutes: a week at most.
inline constexpr int32_t kLeastTimeout = 1;
inline constexpr int32_t kMostTimeout = 10080;
// The option that the run's options refuse together ("--mark-sent" beside "--force"); null
// when they go together.
const char* ClashingOption(const RunOptions& options);
// The stop of a run whose clock reads a day that flag files cannot serve (FlagDatesServe).
inline constexpr char kClockOutOfRange[] = "the system clock is outside 1980-2107";

}  // namespace hatchlet
