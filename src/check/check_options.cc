// The check's command line: --date, --calendar, --help, --version and the config names, options
// anywhere before a "--".
#include "check/check.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

constexpr int32_t kDefaultWeeks = 4;
constexpr int32_t kMostWeeks = 260;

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
  if (argument.Length() > n.Length() && SubText(argument, 1, n.Length()) == n &&
      argument[n.Length() + 1] == '=') {
    value = SubText(argument, n.Length() + 2, ShortStr::kCapacity);
    attached = true;
    return true;
  }
  return false;
}

}  // namespace

CheckOptions::~CheckOptions() { delete[] config_args; }

OptionsResult ReadCheckOptions(CheckOptions& options, ShortStr& complaint) {
  int n = ArgumentCount();
  options.config_args = new int[static_cast<size_t>(n) + 1];
  bool options_end = false;
  for (int i = 1; i <= n; ++i) {
    ShortStr a = Argument(i);
    if (options_end || a.Empty() || a[1] != '-' || a == "-") {
      options.config_args[options.config_count++] = i;
      continue;
    }
    ShortStr value;
    bool attached = false;
    if (a == "--") {
      options_end = true;
    } else if (a == "--help" || a == "-h") {
      return kOptionsHelp;
    } else if (a == "--version" || a == "-V") {
      return kOptionsVersion;
    } else if (OptionNamed(a, "--date", value, attached)) {
      if (!attached && i < n) value = Argument(++i);
      if (!ReadIsoDate(value, options.date)) {
        complaint = ShortStr("not a date (YYYY-MM-DD, 1980 to 2107) - ") + value;
        return kOptionsWrong;
      }
      options.date_given = true;
    } else if (OptionNamed(a, "--calendar", value, attached)) {
      options.calendar_weeks = kDefaultWeeks;
      if (!attached && i < n && IsNumber(Argument(i + 1))) value = Argument(++i);
      if (attached || !value.Empty()) {
        int32_t weeks = IsNumber(value) ? TextToInt(value) : 0;
        if (weeks < 1 || weeks > kMostWeeks) {
          complaint = ShortStr("not a number of weeks (1 to 260) - ") + value;
          return kOptionsWrong;
        }
        options.calendar_weeks = weeks;
      }
    } else {
      complaint = ShortStr("unknown option - ") + a;
      return kOptionsWrong;
    }
  }
  if (options.config_count == 0) {
    complaint = "no config named";
    return kOptionsWrong;
  }
  return kOptionsOk;
}

}  // namespace hatchlet
