// The check's command line: its own options and the run's, before the configs, as the run takes
// its options; "--" ends them.
#include "check/check.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

constexpr int32_t kDefaultWeeks = 4;
constexpr int32_t kMostWeeks = 260;

// At most three digits, so the number stays within 999 and cannot overflow; signs and blanks are
// refused.
bool IsNumber(const ShortStr& text) {
  if (text.Empty() || text.Length() > 3) return false;
  for (int i = 1; i <= text.Length(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// "--name" alone, or "--name=value" with its value attached.
bool OptionNamed(const ShortStr& argument, const char* name, ShortStr& value, bool& attached) {
  ShortStr n(name);
  attached = false;
  if (argument == n) return true;
  // The "=" must follow the name directly, so "--dates" is not taken for "--date". In
  // "--date=2026-12-24" the name has 6 characters, the "=" is the 7th and the value starts at the
  // 8th.
  if (argument.Length() > n.Length() && SubText(argument, 1, n.Length()) == n &&
      argument[n.Length() + 1] == '=') {
    value = SubText(argument, n.Length() + 2, ShortStr::kCapacity);
    attached = true;
    return true;
  }
  return false;
}

}  // namespace

const char kCheckUsage[] =
    "usage: hatchlet-check [--date YYYY-MM-DD] [--calendar[=N]] [--list] [run options] [--] "
    "config1 [config2 ...]";

OptionsResult ReadCheckOptions(CheckOptions& options, ShortStr& complaint) {
  int n = ArgumentCount();
  int i = 1;
  for (; i <= n; ++i) {
    ShortStr a = Argument(i);
    ShortStr value;
    bool attached = false;
    if (a == "--help" || a == "-h") return kOptionsHelp;
    if (a == "--version" || a == "-V") return kOptionsVersion;
    if (OptionNamed(a, "--date", value, attached)) {
      // The value may be the next argument; stepping i past it keeps it from being read as a
      // config.
      if (!attached && i < n) value = Argument(++i);
      if (!ReadIsoDate(value, options.date)) {
        complaint = ShortStr("not a date (YYYY-MM-DD, 1980 to 2107) - ") + value;
        return kOptionsWrong;
      }
      options.date_given = true;
    } else if (OptionNamed(a, "--calendar", value, attached)) {
      // A bare "--calendar" never takes the next argument as its value: the number of weeks has to
      // be attached with "=".
      options.calendar_weeks = kDefaultWeeks;
      if (attached) {
        // Text that is no number becomes 0, which is out of range, so "x", "0" and "261" all end
        // in the same complaint.
        int32_t weeks = IsNumber(value) ? TextToInt(value) : 0;
        if (weeks < 1 || weeks > kMostWeeks) {
          complaint = ShortStr("not a number of weeks (1 to 260) - ") + value;
          return kOptionsWrong;
        }
        options.calendar_weeks = weeks;
      }
    } else if (a == "--list") {
      options.list = true;
    } else {
      // What is no option of the check's own is read as the run reads its command line.
      RunArgument run = RunArgumentOf(a);
      // Leaves i on this argument, as it is the first config; after "--" i has to move one
      // further.
      if (run == RunArgument::kConfig) break;
      if (run == RunArgument::kEndOfOptions) {
        ++i;
        break;
      }
      if (run == RunArgument::kKeepGoing) {
        options.run.keep_going = true;
      } else if (run == RunArgument::kCatchUp) {
        options.run.catch_up = true;
      } else {
        complaint = ShortStr("unknown option - ") + a;
        return kOptionsWrong;
      }
    }
  }
  // With 5 arguments and the first config at 3, the count is 5 - 3 + 1 = 3. When options use up
  // all arguments, i is n + 1 and the count 0.
  options.first_config = i;
  options.config_count = n - i + 1;
  if (options.config_count <= 0) {
    complaint = "no config named";
    return kOptionsWrong;
  }
  return kOptionsOk;
}

}  // namespace hatchlet
