// hatchlet-check's look-ahead held against real runs, one a day. Random configs (values carried
// over between configs, schedules over the next two weeks, missing values, wrong schedules,
// commands the shell cannot read, flags in missing or world-writable directories), flag files
// dated from ten days before the start day to twenty days after it, and the options that change
// later days (-k, --catch-up, --force, --mark-sent, --strict): the check's calendar and --list
// for the start day, then a run under libfaketime on each of the following days, each leaving
// its flags for the next. On every day the calendar must mark exactly the configs that day's run
// sends and those it stops at, and "next send" must name the first day after the start day on
// which a run sent the job. The cases once found to differ are rows of their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "case_dates.h"
#include "fake_time.h"
#include "harness.h"

namespace e2e {
namespace {

constexpr int kDays = 14;           // the start day and the 13 after it
constexpr int kCalendarWeeks = 3;   // from the start day's Monday: 14 days at least
constexpr int kLockDate = -100000;  // 1980-01-01 00:00
constexpr int kDirectory = 9999;    // a directory in the flag's place

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size()
                                                                 : text.find_first_not_of(' '));
  return text;
}

struct Case {
  std::string name;
  std::string zone = "UTC";
  Date date{2027, 1, 25};
  std::map<std::string, std::string> files;  // relative path, bytes ({D} and {REC} expanded)
  struct Flag {
    std::string path;
    int days;  // from the start day; kLockDate for 1980-01-01 00:00
    int hour = 12;
    int minute = 0;
  };
  std::vector<Flag> flags;
  std::vector<Flag> file_dates;  // the job's files, dated as the flags are
  struct Arrival {
    int day;  // written on this day, before its run
    Flag file;
  };
  std::vector<Arrival> arrivals;
  std::vector<std::string> options;
  std::vector<std::string> configs;
};

// Which configs (0-based positions) a run sends and stops at, each day from the start day, and
// for a check those whose mark says that day's run decides by the job's file.
struct DayOutcomes {
  std::set<int> sends[kDays];
  std::set<int> stops[kDays];
  std::set<int> by_file[kDays];
  std::set<int> no_match[kDays];  // a run's stop for a mask that matched nothing
};

// What a check said: the list's NEXT SEND of each config and the calendar's days.
struct Checked {
  int day = 0;  // of the case, the day it was made on
  std::vector<std::string> next_send;
  DayOutcomes days;
};

class LookAheadDifferentialTest : public testing::Test {
 protected:
  void SetUp() override {
    if (CurrentProfile().name != "host") GTEST_SKIP() << "the host build's check and run";
    if (CurrentProfile().wrapped) GTEST_SKIP() << "a wrapped run cannot be put on a date";
    FindFakeTime(library_);
    if (library_.empty()) return;
  }

  // The environment that puts a program on the day `days` after the case's, at noon.
  std::vector<std::string> OnDay(const Case& c, int days) const {
    std::vector<std::string> env = FakeTimeEnv(library_, Iso(Plus(c.date, days)) + " 12:00:00");
    env.insert(env.begin(), "TZ=" + c.zone);
    return env;
  }

  // Dates a file of the box at the case's day `days` (or 1980-01-01 00:00), hh:mm local.
  static bool DateFile(const Sandbox& box, const Case& c, const Case::Flag& f) {
    time_t t = f.days == kLockDate ? LocalMoment({1980, 1, 1}, 0, 0, 0)
                                   : LocalMoment(c.date, f.days, f.hour, f.minute);
    struct timespec times[2] = {{t, 0}, {t, 0}};
    return utimensat(AT_FDCWD, box.HostPath(f.path).c_str(), times, 0) == 0;
  }

  // The check on the case's day `day`, read; a complaint when it does not read as expected.
  std::string CheckOn(const Sandbox& box, const std::string& check, const Case& c, int day,
                      Checked& checked, std::string& report) {
    RunOptions check_options;
    check_options.program = check;
    check_options.env = OnDay(c, day);
    check_options.args = {"--date=" + Iso(Plus(c.date, day)), "--list",
                          "--calendar=" + std::to_string(kCalendarWeeks)};
    for (const std::string& o : c.options) check_options.args.push_back(o);
    for (const std::string& cfg : c.configs) check_options.args.push_back(cfg);
    RunResult result = box.Run(check_options);
    report += "--- check on " + Iso(Plus(c.date, day)) + ":\n" + result.out;
    checked = Checked{};
    checked.day = day;
    std::string unread = ReadCheck(c, Plus(c.date, day), result.out, checked);
    if (!unread.empty()) return unread;
    // NEXT SEND is the calendar's first send after the checked day, "?" as its mark has it.
    for (size_t p = 0; p < c.configs.size(); ++p) {
      std::string first = "never";
      for (int n = 1; n < kDays && first == "never"; ++n) {
        if (checked.days.sends[n].count(static_cast<int>(p)) == 0) continue;
        first = Iso(Plus(c.date, day + n));
        if (checked.days.by_file[n].count(static_cast<int>(p)) != 0) first += "?";
      }
      const std::string& said = checked.next_send[p];
      bool file = !said.empty() && said.back() == '?';
      bool agrees = first != "never" ? said.rfind(first.substr(0, 10) + " (", 0) == 0 &&
                                           file == (first.back() == '?')
                                     : said == "never" || said > Iso(Plus(c.date, day + kDays - 1));
      if (!agrees) {
        return "next send of config " + std::to_string(p + 1) + " is " + said +
               ", the calendar's first is " + first;
      }
    }
    return "";
  }

  // Checks the case and runs it day by day; returns what differs, "" when nothing does.
  std::string Differences(const Case& c) {
    Sandbox box;
    std::string check = box.PlaceProgram(HATCHLET_CHECK_DYNAMIC_EXE);
    std::string run = box.PlaceProgram(HATCHLET_DYNAMIC_EXE);
    box.Write("rec.sh", "printf '%s\\n' \"$*\" >> \"" + box.HostPath("run.log") + "\"\n");
    box.MakeDir("flags");
    box.MakeDir("files");
    box.MakeDir("pub");
    chmod(box.HostPath("pub").c_str(), 01777);
    symlink(box.HostPath("flags").c_str(), box.HostPath("link").c_str());
    for (const auto& [path, bytes] : c.files) box.Write(path, Fill(box, bytes));
    ZoneScope zone(c.zone);
    for (const Case::Flag& f : c.flags) {
      if (f.days == kDirectory) {
        box.MakeDir(f.path);
        continue;
      }
      box.Write(f.path, "");
      chmod(box.HostPath(f.path).c_str(), 0600);  // no reader can hold it back
      if (!DateFile(box, c, f)) return "no flag date";
    }
    for (const Case::Flag& f : c.file_dates) {
      if (!DateFile(box, c, f)) return "no file date";
    }

    std::string report;
    Checked first;
    std::string unread = CheckOn(box, check, c, 0, first, report);
    if (!unread.empty()) return unread + "\n" + report;

    // The check held against: the first one, until a run leaves one of its "?" days.
    Checked held = first;
    bool check_anew = false;
    bool any_left = false;
    DayOutcomes ran;
    std::string runs;
    std::string differences;
    for (int day = 0; day < kDays; ++day) {
      for (const Case::Arrival& a : c.arrivals) {
        if (a.day != day) continue;
        box.Write(a.file.path, "new");
        if (!DateFile(box, c, a.file)) return "no arrival date";
      }
      // A run past the clock's last day reads no config: nothing there to check anew.
      if (check_anew && Iso(Plus(c.date, day)) <= "2107-12-30") {
        ++tally_.checked_anew;
        unread = CheckOn(box, check, c, day, held, report);
        if (!unread.empty()) return unread + "\n" + report;
        check_anew = false;
      }
      RunOptions run_options;
      run_options.program = run;
      run_options.env = OnDay(c, day);
      run_options.args = c.options;
      run_options.stderr_file = "errors.log";  // the shell's complaints of a broken command
      for (const std::string& cfg : c.configs) run_options.args.push_back(cfg);
      RunResult result = box.Run(run_options);
      runs += "--- run on " + Iso(Plus(c.date, day)) + ":\n" + result.out;
      std::vector<std::string> segments = ConfigSegments(result.out);
      for (size_t i = 0; i < segments.size() && i < c.configs.size(); ++i) {
        const std::string& s = segments[i];
        if (s.find("  creating flag ") != std::string::npos ||
            s.find(" marked as sent\r\n") != std::string::npos) {
          ran.sends[day].insert(static_cast<int>(i));
        }
        if (s.find("Fatal: ") != std::string::npos) ran.stops[day].insert(static_cast<int>(i));
        if (s.find("Fatal: no file matches ") != std::string::npos) {
          ran.no_match[day].insert(static_cast<int>(i));
        }
      }
      differences += Compared(c, held, ran, day, check_anew);
      any_left = any_left || check_anew;
    }

    // Without a "?" day left, the runs went as the first check planned: each job's first send
    // after the start day is its NEXT SEND.
    for (size_t p = 0; p < c.configs.size() && !any_left; ++p) {
      int first_sent = 0;
      for (int day = 1; day < kDays && first_sent == 0; ++day) {
        if (ran.sends[day].count(static_cast<int>(p)) != 0) first_sent = day;
      }
      std::string said = first.next_send[p];
      if (!said.empty() && said.back() == '?') said.pop_back();
      bool agrees = first_sent != 0 ? said.rfind(Iso(Plus(c.date, first_sent)) + " (", 0) == 0
                                    : said == "never" || said > Iso(Plus(c.date, kDays - 1));
      if (!agrees) {
        differences += "next send of config " + std::to_string(p + 1) + " is " + said +
                       ", the runs sent it first on " +
                       (first_sent != 0 ? Iso(Plus(c.date, first_sent)) : "none of the days") +
                       "\n";
      }
    }
    return differences.empty() ? "" : differences + report + runs;
  }

  // The day's run against the check held: exact on the day it was made on and for every mark
  // without "?"; on a "?" day the run may send, or stop where the check would stop, or leave the
  // job (a stop for a mask that matched nothing counts as leaving it), but never do otherwise.
  // From a "?" left on, nothing of the day is compared, and `check_anew` asks for a new check.
  std::string Compared(const Case& c, const Checked& held, const DayOutcomes& ran, int day,
                       bool& check_anew) {
    int n = day - held.day;
    std::string differences;
    for (size_t i = 0; i < c.configs.size(); ++i) {
      int p = static_cast<int>(i);
      bool sends = held.days.sends[n].count(p) != 0;
      bool stops = held.days.stops[n].count(p) != 0;
      bool sent = ran.sends[day].count(p) != 0;
      bool stopped = ran.stops[day].count(p) != 0;
      bool left = !sent && (!stopped || ran.no_match[day].count(p) != 0);
      if (n > 0 && held.days.by_file[n].count(p) != 0) {
        ++tally_.file_days;
        if (left) {
          ++tally_.left;
          check_anew = true;
          break;
        }
        if (sent == sends && stopped == stops) continue;
      } else if (sent == sends && stopped == stops) {
        continue;
      }
      differences += "config " + std::to_string(p + 1) + " on " + Iso(Plus(c.date, day)) +
                     " is not as the check of " + Iso(Plus(c.date, held.day)) + " said\n";
    }
    return differences;
  }

  // The list's NEXT SEND of each config, and the calendar's marks for each day from the checked
  // day; a complaint when the report does not read as expected.
  static std::string ReadCheck(const Case& c, const Date& date, const std::string& out,
                               Checked& checked) {
    std::vector<std::string>& next_send = checked.next_send;
    DayOutcomes& days = checked.days;
    std::vector<std::string> lines = SplitLines(out);
    size_t i = 0;
    while (i < lines.size() && lines[i].rfind("CONFIG ", 0) != 0) ++i;
    if (i == lines.size()) return "no list";
    size_t next_at = lines[i].find("NEXT SEND");
    size_t now_at = lines[i].find("NOW");
    for (size_t p = 0; p < c.configs.size(); ++p) {
      const std::string& row = lines[i + 1 + p];
      if (row.size() < now_at) return "a short row";
      next_send.push_back(Trimmed(row.substr(next_at, now_at - next_at)));
    }
    while (i < lines.size() && lines[i].rfind("calendar ", 0) != 0) ++i;
    if (i == lines.size()) return "no calendar";
    size_t first_column = lines[i].find(" Mo");
    size_t cell = lines[i].find(" Tu") - first_column;
    int before = (Weekday(date) + 6) % 7;  // days of the first week before the checked day
    for (int w = 0; w < kCalendarWeeks; ++w) {
      const std::string& row = lines[i + 1 + w];
      for (int d = 0; d < 7; ++d) {
        int n = w * 7 + d - before;
        if (n < 0 || n >= kDays) continue;
        size_t at = first_column + d * cell;
        std::string text = at < row.size() ? row.substr(at, cell) : "";
        std::string keys = Trimmed(text.size() > 4 ? text.substr(4) : "");
        // Each key, "!" behind it for a stop, then "?" for a day that depends on the file.
        for (size_t k = 0; k < keys.size(); ++k) {
          int position = keys[k] - 'A';
          if (position < 0 || position >= 26) return "a key that is no config's";
          bool stops = k + 1 < keys.size() && keys[k + 1] == '!';
          (stops ? days.stops[n] : days.sends[n]).insert(position);
          if (stops) ++k;
          if (k + 1 < keys.size() && keys[k + 1] == '?') {
            if (n == 0) return "a \"?\" on the checked day";
            days.by_file[n].insert(position);
            ++k;
          }
        }
      }
    }
    return "";
  }

  static std::string Fill(const Sandbox& box, std::string text) {
    for (auto [from, to] : {std::pair<std::string, std::string>{"{REC}", box.HostPath("rec.sh")},
                            {"{D}", box.HostPath("")}}) {
      for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, p)) {
        text.replace(p, from.size(), to);
        p += to.size();
      }
    }
    return text;
  }

  std::string library_;
  // The later days whose mark said "?", those a run left, and the checks made anew for them.
  struct Tally {
    int file_days = 0;
    int left = 0;
    int checked_anew = 0;
  } tally_;
};

// --- Random cases ------------------------------------------------------------------------------

class CaseMaker {
 public:
  explicit CaseMaker(uint32_t seed) : random_(seed), file_random_(seed + 1) {}

  Case Make(const std::string& name) {
    Case c;
    c.name = name;
    // Month ends, a leap day, a year's end, the days the clocks change, the clock's last days.
    static const std::pair<const char*, Date> kStarts[] = {
        {"UTC", {2027, 1, 25}},
        {"Europe/Berlin", {2027, 3, 22}},
        {"America/New_York", {2027, 11, 1}},
        {"UTC", {2027, 2, 20}},
        {"UTC", {2027, 12, 24}},
        {"Europe/Berlin", {2028, 2, 22}},
        {"UTC", {2107, 12, 24}},
        {"UTC", {2027, 4, 26}},
        {"Europe/Berlin", {2027, 10, 27}},
    };
    const auto& start = kStarts[Pick(std::size(kStarts))];
    c.zone = start.first;
    c.date = start.second;
    if (Chance(40)) c.options.push_back("-k");
    if (Chance(40)) c.options.push_back("--catch-up");
    if (Chance(6)) c.options.push_back("--strict");
    if (Chance(6)) {
      c.options.push_back("--force");
    } else if (Chance(6)) {
      c.options.push_back("--mark-sent");
    }
    for (const char* flag : {"flags/f1.flg", "flags/f2.flg", "bin/f3.flg"}) {
      static const int kAges[] = {-10, -3, -1, 0, 1, 2, 3, 6, 20, kLockDate};
      static const int kHours[][2] = {{0, 30}, {12, 0}, {23, 30}};
      if (Chance(25)) continue;  // missing
      const auto& hour = kHours[Pick(std::size(kHours))];
      c.flags.push_back({flag, kAges[Pick(std::size(kAges))], hour[0], hour[1]});
    }
    if (Chance(15)) c.flags.push_back({"flags/dir.flg", kDirectory});
    c.files["files/a.zip"] = "a";
    // The job's files, missing or dated before or after the flags, and on some days a file that
    // arrives or a new member of the series, mostly dated that morning, now and then older (an
    // unpacked file keeps its date). Each file's arrival time is the test's own, before the days.
    static const int kFileAges[] = {-20, -2, -1, 0};
    for (const char* file : {"files/a.zip", "files/nodelist.001", "files/nodelist.002"}) {
      if (FileChance(file[6] == 'a' ? 20 : 40)) {
        c.files.erase(file);
        continue;
      }
      c.files[file] = "a";
      c.file_dates.push_back(
          {file, kFileAges[FilePick(std::size(kFileAges))], FileChance(50) ? 1 : 13, 0});
    }
    for (int day = 1; day < kDays; ++day) {
      if (!FileChance(15)) continue;
      std::string file =
          FileChance(40) ? "files/a.zip" : "files/nodelist.0" + std::to_string(10 + day);
      c.arrivals.push_back({day, {file, FileChance(80) ? day : day - 7, 6, 0}});
    }
    c.files["common.cfg"] = Config({Line("fileecho", "NEWFILES"), Line("runstring", Runstring())});
    int count = 1 + static_cast<int>(Pick(5));
    for (int i = 1; i <= count; ++i) {
      std::string config = "c" + std::to_string(i) + ".cfg";
      if (i > 1 && Chance(8)) {
        c.configs.push_back(c.configs[Pick(c.configs.size())]);  // a config named twice
        continue;
      }
      c.files[config] = Job(c.date, i == 1);
      c.configs.push_back(config);
    }
    return c;
  }

 private:
  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  // The draws of the job's file (sendif, newest, the files and their arrivals) take a generator
  // of their own, so that the cases drawn before those keywords were are drawn still.
  size_t FilePick(size_t n) {
    return std::uniform_int_distribution<size_t>(0, n - 1)(file_random_);
  }
  bool FileChance(int percent) { return static_cast<int>(FilePick(100)) < percent; }
  bool Chance(int percent) { return static_cast<int>(Pick(100)) < percent; }
  template <size_t N>
  std::string OneOf(const char* const (&texts)[N]) {
    return texts[Pick(N)];
  }

  std::string Line(const std::string& keyword, const std::string& value) {
    return keyword + " " + value;
  }

  std::string Config(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
  }

  // A description with an apostrophe breaks the single quotes of the last one.
  std::string Runstring() {
    static const char* const kRunstrings[] = {
        "sh {REC} @FileName@ @FileEcho@",
        "sh {REC} \"@Description@\" @FileNameOnly@",
        "sh {REC} '@Description@'",
    };
    return OneOf(kRunstrings);
  }

  // Days of the two weeks from the start day, and a few others.
  std::string When(const Date& date) {
    static const char* const kNames[] = {"sun", "Mon", "TUE", "wednesday", "Thu", "fri", "Sat"};
    static const char* const kMonthDays[] = {"1", "28", "29", "30", "31"};
    size_t roll = Pick(100);
    if (roll < 22) return "daily";
    if (roll < 55) {
      std::string w = "weekly";
      for (size_t n = 1 + Pick(3); n > 0; --n) {
        w += std::string(" ") + kNames[Weekday(Plus(date, static_cast<int>(Pick(kDays))))];
      }
      return w;
    }
    if (roll < 90) {
      std::string w = "monthly";
      for (size_t n = 1 + Pick(3); n > 0; --n) {
        w += " " + (Chance(70) ? std::to_string(Plus(date, static_cast<int>(Pick(kDays))).day)
                               : OneOf(kMonthDays));
      }
      return w;
    }
    return roll < 97 ? "" : "sometimes";  // no when line; a wrong schedule
  }

  std::string Job(const Date& date, bool first) {
    static const char* const kDescriptions[] = {"Daily", "Two words", "it's"};
    static const char* const kFlags[] = {"{D}flags/f1.flg", "{D}flags/f2.flg",  "f3.flg",
                                         "{D}link/f1.flg",  "{D}flags/dir.flg", "{D}nodir/x.flg",
                                         "{D}pub/f4.flg"};
    // Later configs leave more out, so that more of their values come from the configs before.
    int set = first ? 92 : 70;
    std::vector<std::string> lines;
    if (Chance(60)) lines.push_back(Line("include", "common.cfg"));
    if (Chance(30)) lines.push_back(Line("fileecho", Chance(80) ? "NEWFILES" : "OTHER.ECHO"));
    if (Chance(set)) lines.push_back(Line("filename", "{D}files/a.zip"));
    if (Chance(set)) lines.push_back(Line("description", OneOf(kDescriptions)));
    if (Chance(30)) lines.push_back(Line("runstring", Runstring()));
    if (Chance(set))
      lines.push_back(Line("flagname", Pick(3) == 0 ? OneOf(kFlags) : kFlags[Pick(3)]));
    std::string when = When(date);
    if (!when.empty()) lines.push_back(Line("when", when));
    static const char* const kMasks[] = {"{D}files/nodelist.*", "{D}files/nodelist.*", "{D}files/*",
                                         "{D}files/none.*"};
    static const char* const kSendIfs[] = {"exists", "changed", "changed", "always"};
    // newest after filename replaces it, and carries to the configs after it as filename does.
    if (FileChance(30)) lines.push_back(Line("newest", kMasks[FilePick(std::size(kMasks))]));
    if (FileChance(45)) lines.push_back(Line("sendif", kSendIfs[FilePick(std::size(kSendIfs))]));
    return Config(lines);
  }

  std::mt19937 random_;
  std::mt19937 file_random_;
};

// The case's name, options and files, for a failure's message.
std::string Described(const Case& c) {
  std::string text = c.name + " (" + c.zone + ", " + Iso(c.date) + "):";
  for (const std::string& o : c.options) text += " " + o;
  for (const std::string& cfg : c.configs) text += " " + cfg;
  text += "\n";
  for (const Case::Flag& f : c.flags) {
    text += "flag " + f.path + " dated " + std::to_string(f.days) + " days at " +
            std::to_string(f.hour) + ":" + std::to_string(f.minute) + "\n";
  }
  for (const Case::Flag& f : c.file_dates) {
    text += "file " + f.path + " dated " + std::to_string(f.days) + " days at " +
            std::to_string(f.hour) + ":00\n";
  }
  for (const Case::Arrival& a : c.arrivals) {
    text += "on day " + std::to_string(a.day) + " " + a.file.path + " arrives, dated " +
            std::to_string(a.file.days) + " days at " + std::to_string(a.file.hour) + ":00\n";
  }
  for (const auto& [path, bytes] : c.files) text += "--- " + path + ":\n" + bytes;
  return text;
}

// HATCHLET_LOOKAHEAD_CASES and HATCHLET_LOOKAHEAD_SEED draw more cases, or others, by hand.
int CaseCount() {
  const char* given = getenv("HATCHLET_LOOKAHEAD_CASES");
  return given != nullptr ? atoi(given) : 200;
}

uint32_t Seed() {
  const char* given = getenv("HATCHLET_LOOKAHEAD_SEED");
  return given != nullptr ? static_cast<uint32_t>(strtoul(given, nullptr, 10)) : 20261231u;
}

TEST_F(LookAheadDifferentialTest, RandomConfigsFlagsAndOptions) {
  const int cases = CaseCount();
  const uint32_t seed = Seed();
  CaseMaker maker(seed);
  int differing = 0;
  for (int i = 0; i < cases; ++i) {
    Case c = maker.Make("random case " + std::to_string(i) + " of seed " + std::to_string(seed));
    std::string differences = Differences(c);
    if (differences.empty()) continue;
    if (++differing <= 3) ADD_FAILURE() << Described(c) << differences;
    std::string described = Described(c);
    std::printf("%s %s\n", described.substr(0, described.find('\n')).c_str(),
                differences.substr(0, differences.find('\n')).c_str());
  }
  std::printf(
      "%d of %d cases differ; of %d later days marked \"?\" the runs left %d, %d checks made "
      "anew\n",
      differing, cases, tally_.file_days, tally_.left, tally_.checked_anew);
  EXPECT_EQ(differing, 0);
}

// The weekday `days` after the date, as a weekly schedule names it.
std::string WeekdayName(const Date& date, int days) {
  static const char* const kNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  return kNames[Weekday(Plus(date, days))];
}

// The cases once found to differ, each at its smallest, and the rules of later days beside
// them. The start day is a Monday.
TEST_F(LookAheadDifferentialTest, CasesOnceFoundToDiffer) {
  const Date start{2027, 1, 25};
  const std::string values =
      "fileecho NEWFILES\nfilename {D}files/a.zip\ndescription Daily\n"
      "runstring sh {REC} @FileName@\n";
  std::vector<Case> cases;
  // The checked day's send dates anew a flag dated two days ahead: the job goes out again the
  // next day, not only once that date has passed.
  cases.push_back({.name = "flag_two_days_ahead_dated_anew",
                   .files = {{"a.cfg", values + "flagname {D}flags/f1.flg\nwhen daily\n"}},
                   .flags = {{"flags/f1.flg", 2}},
                   .configs = {"a.cfg"}});
  // A flag dated the day after the checked day counts as sent on that day, and one two days
  // ahead as sent on the day before its date, when the checked day sends neither.
  cases.push_back({.name = "flags_ahead_of_a_job_not_due_on_the_checked_day",
                   .files = {{"a.cfg", values + "flagname {D}flags/f1.flg\nwhen weekly Tue\n"},
                             {"b.cfg", values + "flagname {D}flags/f2.flg\nwhen weekly Wed\n"}},
                   .flags = {{"flags/f1.flg", 1}, {"flags/f2.flg", 3}},
                   .configs = {"a.cfg", "b.cfg"}});
  // With -k, a config after one that fails starts from the values before the failed one: on
  // the day b.cfg stops, c.cfg takes a.cfg's flag and sends; on the others b.cfg's, and stops.
  cases.push_back(
      {.name = "values_carried_past_a_config_that_fails_on_some_days",
       .files = {{"a.cfg", values + "flagname {D}flags/f1.flg\nwhen weekly\n"},
                 {"b.cfg", "flagname {D}nodir/x.flg\nwhen weekly " + WeekdayName(start, 2) + "\n"},
                 {"c.cfg", "when daily\n"}},
       .options = {"-k"},
       .configs = {"a.cfg", "b.cfg", "c.cfg"}});
  // A send carries its runstring expanded: b.cfg's own description would break the quotes.
  cases.push_back({.name = "runstring_carried_expanded_on_the_days_it_was_sent",
                   .files = {{"a.cfg",
                              "fileecho NEWFILES\nfilename {D}files/a.zip\ndescription Daily\n"
                              "runstring sh {REC} '@Description@'\nflagname {D}flags/f1.flg\n"
                              "when weekly " +
                                  WeekdayName(start, 3) + "\n"},
                             {"b.cfg", "description it's\nflagname {D}flags/f2.flg\nwhen daily\n"}},
                   .options = {"-k"},
                   .configs = {"a.cfg", "b.cfg"}});
  // A stop on the checked day keeps the run from b.cfg, which --catch-up sends the day after.
  cases.push_back({.name = "caught_up_the_day_after_a_stop",
                   .files = {{"a.cfg", values + "flagname {D}nodir/x.flg\nwhen weekly Mon\n"},
                             {"b.cfg", values + "flagname {D}flags/f1.flg\nwhen weekly Mon\n"}},
                   .flags = {{"flags/f1.flg", -7}},
                   .options = {"--catch-up"},
                   .configs = {"a.cfg", "b.cfg"}});
  // Without -k a stop ends that day's run; with it the configs after it still send.
  for (const char* keep_going : {"", "-k"}) {
    Case c{.name = std::string("a_stop_on_a_later_day") + keep_going,
           .files = {{"a.cfg", values + "flagname {D}nodir/x.flg\nwhen weekly " +
                                   WeekdayName(start, 1) + "\n"},
                     {"b.cfg", values + "flagname {D}flags/f1.flg\nwhen daily\n"}},
           .configs = {"a.cfg", "b.cfg"}};
    if (*keep_going != '\0') c.options = {keep_going};
    cases.push_back(c);
  }
  // A forced run sends again each day, but for a flag dated after that day's moment.
  cases.push_back({.name = "forced_on_later_days",
                   .files = {{"a.cfg", values + "flagname {D}flags/f1.flg\nwhen daily\n"}},
                   .flags = {{"flags/f1.flg", 1, 0, 30}},
                   .options = {"--force"},
                   .configs = {"a.cfg"}});
  // The clock's last day, 2107-12-30, is the last on which a run sends.
  cases.push_back({.name = "the_clock_ends",
                   .date = {2107, 12, 26},
                   .files = {{"a.cfg", values + "flagname {D}flags/f1.flg\nwhen daily\n"}},
                   .configs = {"a.cfg"}});
  // A series job shares its flag with a job that does not know its file: on a day the series
  // has nothing new, the other job goes out instead, which the check of that day says, and the
  // look-ahead cannot. A member dated back is no newer than the one before it.
  cases.push_back(
      {.name = "a_series_that_has_nothing_new_on_some_days_and_a_job_that_shares_its_flag",
       .files = {{"a.cfg", values + "newest {D}files/nodelist.*\nsendif changed\n"
                                    "flagname {D}flags/f1.flg\nwhen daily\n"},
                 {"b.cfg", values + "flagname {D}flags/f1.flg\nwhen daily\n"},
                 {"files/nodelist.001", "1"}},
       .flags = {{"flags/f1.flg", -1}},
       .file_dates = {{"files/nodelist.001", -3, 6}},
       .arrivals = {{2, {"files/nodelist.002", 2, 6}}, {5, {"files/nodelist.003", -30, 6}}},
       .configs = {"a.cfg", "b.cfg"}});
  // With -k, c.cfg takes b.cfg's newest on the days b.cfg is not due and a.cfg's filename on
  // those b.cfg stops at: whether a later day waits on the file is that day's values' to say,
  // not the checked day's (a Wednesday's check marked the Thursday's send of c.cfg as certain,
  // and that run stopped at it). a.cfg waits for its file, which comes on the Thursday.
  cases.push_back({.name = "a_file_that_comes_and_a_mask_that_matches_nothing",
                   .files = {{"a.cfg", values + "sendif exists\nfilename {D}files/a.zip\n"
                                                "flagname {D}flags/f1.flg\nwhen daily\n"},
                             {"b.cfg", values + "newest {D}files/none.*\n"
                                                "flagname {D}flags/f2.flg\nwhen weekly Wed Fri\n"},
                             {"c.cfg", "flagname {D}flags/f3.flg\nwhen daily\n"}},
                   .arrivals = {{3, {"files/a.zip", 3, 6}}},
                   .options = {"-k"},
                   .configs = {"a.cfg", "b.cfg", "c.cfg"}});
  for (Case& c : cases) {
    if (c.date.year != 2107) c.date = start;
    std::string differences = Differences(c);
    EXPECT_EQ(differences, "") << Described(c);
  }
  // The rows of jobs that know their file leave "?" days, and are checked anew after them.
  EXPECT_GT(tally_.left, 0);
  EXPECT_GT(tally_.checked_anew, 0);
}

}  // namespace
}  // namespace e2e
