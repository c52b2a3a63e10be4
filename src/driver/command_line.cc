// The run's command line: the options before the configs, the
// usage rule of the first config, and the texts of the usage and of --help.
#include "driver/command_line.h"
#include "diag/diag.h"

namespace hatchlet {
namespace {

bool TakeTimeout(const ShortStr& value, RunOptions& options) {
  if (value.Empty() || value.Length() > 5) return false;
  for (int i = 1; i <= value.Length(); ++i) {
    if (value[i] < '0' || value[i] > '9') return false;
  }
  int32_t minutes = TextToInt(value);
  if (minutes < kLeastTimeout || minutes > kMostTimeout) return false;
  options.timeout_minutes = minutes;
  return true;
}

bool TakeLog(const ShortStr& value, RunOptions& options) {
  if (value.Empty()) return false;
  options.log = value;
  return true;
}

// A row to a line or two, as a table reads.
// clang-format off
const OptionRow kRunOptionRows[] = {
    {.long_name = "--keep-going", .short_name = "-k", .kind = OptionKind::kSets,
     .sets = &RunOptions::keep_going,
     .help = {"a config that would stop the run fails alone, and the run goes on",
              "with the next; the exit code is then 255"}},
    {.long_name = "--catch-up", .kind = OptionKind::kSets, .sets = &RunOptions::catch_up,
     .help = {"a job whose due day was missed since its flag file's date is sent", "once today"}},
    {.long_name = "--quiet", .short_name = "-q", .kind = OptionKind::kSets,
     .sets = &RunOptions::quiet,
     .help = {"a config that is not due, already sent or held prints nothing; a run",
              "that sends, warns or stops nothing prints nothing at all"}},
    {.long_name = "--strict", .kind = OptionKind::kSets, .sets = &RunOptions::strict,
     .help = {"a config with warnings, or without a when line, stops the run as a", "fault does"}},
    {.long_name = "--force", .kind = OptionKind::kSets, .sets = &RunOptions::force,
     .help = {"a due job is sent even though its flag file is dated today", nullptr}},
    {.long_name = "--mark-sent", .kind = OptionKind::kSets, .sets = &RunOptions::mark_sent,
     .help = {"a due job not sent today is marked sent, its processor not started", nullptr}},
    {.long_name = "--timeout", .kind = OptionKind::kTakes, .value = OptionValue::kRequired,
     .value_name = "MINUTES",
     .help = {"a processor still running after MINUTES (1 to 10080) is stopped with",
              "all it started, and its job fails"},
     .honoured = ProcessorLimitHonoured, .takes = TakeTimeout},
    {.long_name = "--log", .kind = OptionKind::kTakes, .value = OptionValue::kRequired,
     .value_name = "FILE",
     .help = {"a line per job that sends, fails, is held or is left is appended to", "FILE"},
     .takes = TakeLog},
    {.long_name = "--help", .short_name = "-h", .kind = OptionKind::kHelp,
     .help = {"this text", nullptr}},
    {.long_name = "--version", .short_name = "-V", .kind = OptionKind::kVersion,
     .help = {"the banner alone", nullptr}},
    {.long_name = "--", .kind = OptionKind::kEndOfOptions, .help = {"ends the options", nullptr}},
};
// clang-format on

// The text with blanks after it up to `width` bytes.
ShortStr Padded(ShortStr text, int width) {
  while (text.Length() < width) text = text + " ";
  return text;
}

bool Honoured(const OptionRow& row) { return row.honoured == nullptr || row.honoured(); }

// "-k, --keep-going", "--date YYYY-MM-DD", "--calendar[=N]".
ShortStr NamesOf(const OptionRow& row) {
  ShortStr names = row.short_name != nullptr ? ShortStr(row.short_name) + ", " : ShortStr();
  names = names + row.long_name;
  if (row.value == OptionValue::kRequired) names = names + " " + row.value_name;
  if (row.value == OptionValue::kOptional) names = names + "[=" + row.value_name + "]";
  return names;
}

}  // namespace

const OptionTable kRunOptions = {kRunOptionRows,
                                 static_cast<int>(sizeof kRunOptionRows / sizeof *kRunOptionRows)};

bool IsOptionArgument(const ShortStr& argument) {
  // "-?" and "/?" keep the usage rule of a name that holds "?", in every build.
  return argument.Length() >= 2 && argument[1] == '-' && !AsksForUsage(argument);
}

const OptionRow* FindOption(const OptionTable& table, const ShortStr& argument, ShortStr& value,
                            bool& attached) {
  attached = false;
  for (int i = 0; i < table.count; ++i) {
    const OptionRow& row = table.rows[i];
    if (!Honoured(row)) continue;
    if (row.short_name != nullptr && argument == row.short_name) return &row;
    ShortStr name(row.long_name);
    if (argument == name) return &row;
    if (row.value != OptionValue::kNone && argument.Length() > name.Length() &&
        SubText(argument, 1, name.Length()) == name && argument[name.Length() + 1] == '=') {
      value = SubText(argument, name.Length() + 2, ShortStr::kCapacity);
      attached = true;
      return &row;
    }
  }
  return nullptr;
}

void ForEachHelpLine(const OptionTable* tables, int table_count, void (*line)(const ShortStr&)) {
  int width = 0;
  for (int t = 0; t < table_count; ++t) {
    for (int i = 0; i < tables[t].count; ++i) {
      int length = NamesOf(tables[t].rows[i]).Length();
      if (Honoured(tables[t].rows[i]) && length > width) width = length;
    }
  }
  ShortStr indent = Padded(ShortStr(), width + 4);
  for (int t = 0; t < table_count; ++t) {
    for (int i = 0; i < tables[t].count; ++i) {
      const OptionRow& row = tables[t].rows[i];
      if (!Honoured(row)) continue;
      line(ShortStr("  ") + Padded(NamesOf(row), width) + "  " + row.help[0]);
      if (row.help[1] != nullptr) line(indent + row.help[1]);
    }
  }
}

bool AsksForUsage(const ShortStr& first_config) { return FindText("?", first_config) != 0; }

RunCommandLine ReadRunCommandLine() {
  RunCommandLine line;
  int n = ArgumentCount();
  int i = 1;
  // An argument holding a "?" is never an option: it asks for the usage alone.
  for (; i <= n && IsOptionArgument(Argument(i)) && !AsksForUsage(Argument(i)); ++i) {
    ShortStr value;
    bool attached = false;
    ShortStr option = Argument(i);
    const OptionRow* row = FindOption(kRunOptions, option, value, attached);
    if (row != nullptr && row->value == OptionValue::kRequired && !attached && i < n) {
      value = Argument(++i);
    }
    bool wrong = row != nullptr &&
                 (row->kind == OptionKind::kTakes ? !row->takes(value, line.options) : attached);
    if (row == nullptr || wrong) {
      line.action = RunCommandLine::kUsage;
      line.refused = ShortStr(row == nullptr ? kUnknownOption : kWrongOptionValue) + option;
      return line;
    }
    if (row->kind == OptionKind::kEndOfOptions) {
      ++i;
      break;
    }
    if (row->kind == OptionKind::kHelp) {
      line.action = RunCommandLine::kHelp;
      return line;
    }
    if (row->kind == OptionKind::kVersion) {
      line.action = RunCommandLine::kVersion;
      return line;
    }
    if (row->sets != nullptr) line.options.*row->sets = true;
  }
  if (const char* clash = ClashingOption(line.options)) {
    line.action = RunCommandLine::kUsage;
    line.refused = ShortStr(kWrongOptionValue) + clash;
    return line;
  }
  line.first_config = i;
  line.config_count = n - i + 1;
  if (line.config_count <= 0 || AsksForUsage(Argument(i))) line.action = RunCommandLine::kUsage;
  return line;
}

const char* ClashingOption(const RunOptions& options) {
  // Sending again and marking without sending cannot both be asked of one job.
  return options.force && options.mark_sent ? "--mark-sent" : nullptr;
}

ShortStr UsageText() {
  return ShortStr("usage: ") + ProgramName() + " config1 [config2 [config3 [...]]]";
}

}  // namespace hatchlet
