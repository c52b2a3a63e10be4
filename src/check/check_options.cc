// The check's command line: its own options and the run's, before the configs, as the run takes
// its options; "--" ends them.
#include "check/check.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

constexpr int32_t kDefaultWeeks = 4;
constexpr int32_t kMostWeeks = 260;

enum CheckOption : int { kDateOption, kCalendarOption, kListOption };

// clang-format off
const OptionRow kCheckOptionRows[] = {
    {.long_name = "--date", .kind = OptionKind::kOwn, .own = kDateOption,
     .value = OptionValue::kRequired, .value_name = "YYYY-MM-DD",
     .help = {"what a run on that day would do (at this time of day)", nullptr}},
    {.long_name = "--calendar", .kind = OptionKind::kOwn, .own = kCalendarOption,
     .value = OptionValue::kOptional, .value_name = "N",
     .help = {"the days of the next N weeks (4 unless given, at most 260) on which",
              "each job is sent"}},
    {.long_name = "--list", .kind = OptionKind::kOwn, .own = kListOption,
     .help = {"one line per job instead of its block", nullptr}},
};
// clang-format on
const OptionTable kCheckOptions = {
    kCheckOptionRows, static_cast<int>(sizeof kCheckOptionRows / sizeof *kCheckOptionRows)};

// At most three digits, so the number stays within 999 and cannot overflow; signs and blanks are
// refused.
bool IsNumber(const ShortStr& text) {
  if (text.Empty() || text.Length() > 3) return false;
  for (int i = 1; i <= text.Length(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// One of the check's own options, with its value; false with the complaint.
bool ReadOwnOption(const OptionRow& row, const ShortStr& value, bool attached,
                   CheckOptions& options, ShortStr& complaint) {
  switch (row.own) {
    case kDateOption:
      if (!ReadIsoDate(value, options.date)) {
        complaint = ShortStr("not a date (YYYY-MM-DD, 1980 to 2107) - ") + value;
        return false;
      }
      options.date_given = true;
      return true;
    case kCalendarOption: {
      options.calendar_weeks = kDefaultWeeks;
      if (!attached) return true;
      int32_t weeks = IsNumber(value) ? TextToInt(value) : 0;
      if (weeks < 1 || weeks > kMostWeeks) {
        complaint = ShortStr("not a number of weeks (1 to 260) - ") + value;
        return false;
      }
      options.calendar_weeks = weeks;
      return true;
    }
    case kListOption:
      options.list = true;
      return true;
  }
  return true;
}

}  // namespace

const char kCheckUsage[] =
    "usage: hatchlet-check [--date YYYY-MM-DD] [--calendar[=N]] [--list] [run options] [--] "
    "config1 [config2 ...]";

void PrintCheckHelp() {
  const OptionTable tables[] = {kCheckOptions, kRunOptions};
  Line(kCheckUsage);
  Line("");
  Line("Shows what a run would do with its configs, without doing it; its own options:");
  ForEachHelpLine(tables, 1, Line);
  Line("and the run's options, so that a run's command line pastes in:");
  ForEachHelpLine(tables + 1, 1, Line);
  Line(CheckManualText());
}

ShortStr RunOptionsShown(const RunOptions& run) {
  ShortStr text;
  for (int i = 0; i < kRunOptions.count; ++i) {
    const OptionRow& row = kRunOptions.rows[i];
    // Quiet changes what a run prints alone, which the check does not show.
    if (row.sets == &RunOptions::quiet) continue;
    if (row.sets != nullptr && run.*row.sets) text = text + " with " + row.long_name;
  }
  return text;
}

OptionsResult ReadCheckOptions(CheckOptions& options, ShortStr& complaint) {
  int n = ArgumentCount();
  int i = 1;
  for (bool more = true; more && i <= n; ++i) {
    ShortStr a = Argument(i);
    ShortStr value;
    bool attached = false;
    const OptionRow* row = FindOption(kCheckOptions, a, value, attached);
    if (row == nullptr) {
      // What is no option of the check's own is read as the run reads its command line; the
      // check's help and version are its own in every build.
      row = FindOption(kRunOptions, a, value, attached);
      bool own =
          row != nullptr && (row->kind == OptionKind::kHelp || row->kind == OptionKind::kVersion);
      // A "?" is never an option: the run would show its usage, which the check tells.
      if (!own && (!IsOptionArgument(a) || AsksForUsage(a))) break;
      if (row == nullptr || (attached && row->kind != OptionKind::kTakes)) {
        complaint = ShortStr("unknown option - ") + a;
        return kOptionsWrong;
      }
    }
    if (row->value == OptionValue::kRequired && !attached && i < n) value = Argument(++i);
    switch (row->kind) {
      case OptionKind::kOwn:
        if (!ReadOwnOption(*row, value, attached, options, complaint)) return kOptionsWrong;
        break;
      case OptionKind::kSets:
        options.run.*row->sets = true;
        break;
      case OptionKind::kTakes:
        if (!row->takes(value, options.run)) {
          complaint = ShortStr("wrong value of option - ") + a;
          return kOptionsWrong;
        }
        break;
      case OptionKind::kHelp:
        return kOptionsHelp;
      case OptionKind::kVersion:
        return kOptionsVersion;
      case OptionKind::kEndOfOptions:
        more = false;
        break;
    }
  }
  if (const char* clash = ClashingOption(options.run)) {
    complaint = ShortStr("wrong value of option - ") + clash;
    return kOptionsWrong;
  }
  options.first_config = i;
  options.config_count = n - i + 1;
  if (options.config_count <= 0) {
    complaint = "no config named";
    return kOptionsWrong;
  }
  return kOptionsOk;
}

}  // namespace hatchlet
