// hatchlet-check.exe held against real hatchlet.exe runs under wine, on today's date (wine takes
// the host's clock, so flags are dated relative to today by their times). Random configs
// (schedules naming today, yesterday or other days, includes, values carried from config to
// config, runstrings with macros, quotes, "%" and "&", a processor path with blanks in quotes,
// `call "..."`), flag names with "\", with "/" and bare, flags missing or dated today,
// yesterday, tomorrow, two days ahead or days back, held open by another program or under
// another run's lock, COMSPEC kept, set, unset or naming no file, -k and --catch-up. For each case
// the check's report is read, and the run must do what it says of each config: print its skip line
// or its fatal text, start the commands it shows (the recorder's command lines compared with what
// "%COMSPEC%" /c makes of the shown command) and date exactly the flag files of the jobs it says
// are sent. The cases once found to differ are rows of their own.
//
// HATCHLET_W32_DIFF_CASES and HATCHLET_W32_DIFF_SEED run other random cases; with more cases
// than the default the test goes on past a difference and counts them by their kind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kDefaultCases = 200;
constexpr uint32_t kDefaultSeed = 20261231;

// The COMSPEC a case's check and run start with; wine's registry names its cmd.exe.
enum class Comspec { kKept, kSet, kUnset, kNoFile, kDirectory, kNotAProgram };

const char* LauncherState(Comspec c) {
  switch (c) {
    case Comspec::kKept:
      return "keep";
    case Comspec::kSet:
      return "set=c:\\WINDOWS\\system32\\CMD.EXE";
    case Comspec::kUnset:
      return "unset";
    case Comspec::kNoFile:
      return "set=C:\\windows\\system32\\nocmd.exe";
    case Comspec::kDirectory:
      return "set=C:\\windows\\system32";
    case Comspec::kNotAProgram:
      return "set=C:\\windows\\win.ini";
  }
  return "keep";
}

// --- What the report says ------------------------------------------------------------------

struct Predicted {
  enum Kind { kNotDue, kSkip, kLeft, kStop, kSend } kind = kNotDue;
  std::string text;      // the skip line (without its indent), the warning or the fatal text
  std::string command;   // the command whole
  std::string flag;      // the flag file's full path, as the program writes it
  std::string flagname;  // the flagname value
  bool fails = false;    // kSend: a run stops at it all the same
  // kSend: a warning says that its processor may not start or that cmd.exe reads the command
  // otherwise, so it may fail; the check goes on as if it had been sent.
  bool hedged = false;
  bool ampersand = false;    // kSend: a macro puts "&" unquoted into the command
  bool lock_unseen = false;  // the check cannot tell whether a lock is held on the flag
};

struct Report {
  std::vector<Predicted> jobs;
};

std::string BeforeGap(const std::string& value) { return value.substr(0, value.find("  ")); }

Report ReadReport(const std::string& out, const std::vector<std::string>& configs) {
  const std::string kLeaves = "leave, and fail: Warning: ";
  const std::string kNotDue = "skip: not due (\"";
  Report report;
  size_t next = 0;
  Predicted* job = nullptr;
  for (const std::string& line : SplitLines(out)) {
    if (next < configs.size() && line == configs[next]) {
      report.jobs.emplace_back();
      job = &report.jobs.back();
      ++next;
      continue;
    }
    if (job == nullptr || line.size() < 15 || line.rfind("  ", 0) != 0) continue;
    std::string label = line.substr(2, 13);
    label.erase(label.find_last_not_of(' ') + 1);
    std::string value = line.substr(15);
    if (label == "command") {
      job->command = value;
    } else if (label == "flagname") {
      job->flagname = BeforeGap(value);
    } else if (label == "flag file") {
      job->flag = BeforeGap(value);
    } else if (label == "lock" && value.rfind("cannot tell", 0) == 0) {
      job->lock_unseen = true;
    } else if (label == "error" && (value.rfind("a run stops here", 0) == 0 ||
                                    value.find("COMSPEC") != std::string::npos)) {
      job->fails = true;  // a stop's own error says so too; only a send's counts
    } else if (label == "warning" && (value.rfind("processor not found", 0) == 0 ||
                                      value.find("call \"") != std::string::npos)) {
      job->hedged = true;  // a processor not found, a command that cmd.exe mangles (its cure)
    } else if (label == "warning" && value.find("\"&\"") < value.find(" unquoted")) {
      // The unquoted bytes are named first: "&" before " unquoted" is one of them.
      job->hedged = job->ampersand = true;
    } else if (label == "a run would") {
      if (value.rfind("send", 0) == 0) {
        job->kind = Predicted::kSend;
      } else if (value.rfind(kNotDue, 0) == 0) {
        job->kind = Predicted::kNotDue;
        job->text = value.substr(kNotDue.size(), value.size() - kNotDue.size() - 2);
      } else if (value.rfind("skip: \"", 0) == 0) {
        job->kind = Predicted::kSkip;
        job->text = value.substr(7, value.size() - 8);
      } else if (value.rfind(kLeaves, 0) == 0) {
        job->kind = Predicted::kLeft;
        job->text = value.substr(kLeaves.size());
      } else if (value.rfind("stop: Fatal: ", 0) == 0 || value.rfind("fail: Fatal: ", 0) == 0) {
        job->kind = Predicted::kStop;
        job->text = value.substr(13);
      }
    }
  }
  return report;
}

// --- One case --------------------------------------------------------------------------------

// How another program holds a flag file while the check and the run look at it.
enum class Hold { kNone, kOpen, kLock };

struct Flag {
  std::string path;  // relative to the sandbox
  int days;          // after today: -1 yesterday, 1 tomorrow
  // Held open without write sharing (a backup tool), or under another run's LockFileEx lock.
  Hold hold = Hold::kNone;
};

struct Case {
  std::string name;
  // Relative path and bytes; {D} is the sandbox as the program sees it (with its "\"), {DF}
  // the same with "/".
  std::map<std::string, std::string> files;
  std::vector<std::string> dirs;
  std::vector<Flag> flags;
  Comspec comspec = Comspec::kKept;
  std::vector<std::string> options;
  std::vector<std::string> configs;
};

// A difference between the report and the run, at a config (-1: the run as a whole).
struct Difference {
  int config;
  std::string what;
};

std::string Where(int config) {
  return config < 0 ? "the run" : "config " + std::to_string(config + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

size_t Count(const std::string& s, char c) {
  return static_cast<size_t>(std::count(s.begin(), s.end(), c));
}

// The kinds of difference: each names what the job meets that the check may judge otherwise
// than the run.
std::string KindOf(const Case& c, const Predicted& p) {
  if (p.kind == Predicted::kSend && c.comspec != Comspec::kKept && c.comspec != Comspec::kSet) {
    return "COMSPEC";
  }
  if (p.kind == Predicted::kSend && !p.command.empty() && p.command[0] == '"' &&
      Count(p.command, '"') > 2) {
    return "quote mangling";
  }
  if (p.ampersand) return "unquoted &";
  for (const Flag& f : c.flags) {
    if (f.hold != Hold::kNone &&
        Lower(p.flag).find(Lower(f.path.substr(f.path.rfind('/') + 1))) != std::string::npos) {
      return "held flags";
    }
  }
  if (p.flagname.find('/') != std::string::npos) return "/ names";
  for (const Flag& f : c.flags) {
    if (f.days >= 2 &&
        Lower(p.flag).find(Lower(f.path.substr(f.path.rfind('/') + 1))) != std::string::npos) {
      return "dates ahead";
    }
  }
  return "something else";
}

class W32DifferentialTest : public testing::Test {
 protected:
  void SetUp() override {
    if (CurrentProfile().name != "w32") GTEST_SKIP() << "the W32 build's check and run";
    fs::path dir = fs::path(CurrentProfile().exe).parent_path();
    check_ = dir / "hatchlet-check.exe";
    recorder_ = dir / "tests" / "w32_recorder.exe";
    launcher_ = dir / "tests" / "w32_launcher.exe";
    for (const fs::path& p : {check_, recorder_, launcher_}) {
      if (!fs::exists(p)) {
        if (getenv("CI") != nullptr) FAIL() << "no " << p;
        GTEST_SKIP() << "no " << p << " (the W32 build's programs and test helpers)";
      }
    }
  }

  // Runs the case; returns how the run differed from the report, config by config.
  std::vector<Difference> Run(const Case& c, Report& report, std::string& context) {
    std::vector<Difference> differences;
    inconclusive_ = false;
    auto differ = [&](int config, const std::string& what) {
      differences.push_back({config, what});
    };
    Sandbox box;
    std::string check = box.PlaceProgram(check_.string());
    std::string launcher = box.PlaceProgram(launcher_.string());
    fs::copy_file(recorder_, box.HostPath("rec.exe"));
    box.MakeDir("my procs");
    fs::copy_file(recorder_, box.HostPath("my procs/rec.exe"));
    box.MakeDir("flags");
    for (const std::string& d : c.dirs) box.MakeDir(d);
    for (const auto& [path, bytes] : c.files) box.Write(path, Fill(box, bytes));
    for (const Flag& f : c.flags) {
      box.Write(f.path, "");
      box.SetAgeDays(f.path, -f.days);
    }
    std::map<std::string, long> before = Dates(box);

    RunOptions options;
    options.program = launcher;
    options.stderr_file = box.HostPath("stderr.log");
    options.args = {LauncherState(c.comspec)};
    for (const Flag& f : c.flags) {
      if (f.hold == Hold::kNone) continue;
      options.args.push_back((f.hold == Hold::kOpen ? "open=" : "lock=") + box.ProgramPath(f.path));
    }
    size_t program_arg = options.args.size();
    options.args.push_back(box.ProgramPath(check));
    for (const std::string& o : c.options) options.args.push_back(o);
    for (const std::string& cfg : c.configs) options.args.push_back(cfg);
    RunResult checked = box.Run(options);
    report = ReadReport(checked.out, c.configs);
    options.args[program_arg] = box.ProgramPath("bin/hatchlet.exe");
    RunResult ran = box.Run(options);
    context = "\n--- check:\n" + checked.out + "\n--- run:\n" + ran.out;
    if (report.jobs.size() != c.configs.size()) {
      differ(-1, "the report shows " + std::to_string(report.jobs.size()) + " of " +
                     std::to_string(c.configs.size()) + " configs");
      return differences;
    }

    std::vector<std::string> segments = ConfigSegments(ran.out);
    bool keep_going = std::find(c.options.begin(), c.options.end(), "-k") != c.options.end();
    size_t handled = c.configs.size();
    std::set<std::string> sent_flags;
    std::string commands;
    bool failed = false;
    for (size_t i = 0; i < c.configs.size() && i < handled && !inconclusive_; ++i) {
      const Predicted& p = report.jobs[i];
      int at = static_cast<int>(i);
      bool stops = p.kind == Predicted::kStop || (p.kind == Predicted::kSend && p.fails);
      bool held_unseen = false;
      if (stops && !keep_going) handled = i + 1;
      if (i >= segments.size()) {
        differ(at, "the run never reached it");
        break;
      }
      const std::string& s = segments[i];
      auto expect = [&](bool ok, const std::string& what) {
        if (!ok) differ(at, what);
      };
      bool sending = s.find("  sending file ") != std::string::npos;
      switch (p.kind) {
        case Predicted::kNotDue:
        case Predicted::kSkip:
          expect(s.find("  " + p.text + "\r\n\r\n") != std::string::npos,
                 "no skip line: " + p.text);
          expect(!sending, "sent, where the check skips it");
          break;
        case Predicted::kLeft:
          expect(s.find("Warning: " + p.text + "\r\n\r\n") != std::string::npos,
                 "no warning: " + p.text);
          expect(!sending, "sent, where the check leaves it");
          break;
        case Predicted::kStop:
          expect(s.find("Fatal: " + p.text + "\r\n\r\n") != std::string::npos,
                 "no fatal: " + p.text);
          expect(!sending, "sent, where the check stops");
          break;
        case Predicted::kSend:
          bool broke =
              s.find("Fatal: fileecho processor returned non-zero exitcode") != std::string::npos;
          if (p.lock_unseen && !sending &&
              s.find(" is being sent by another run\r\n\r\n") != std::string::npos) {
            // Held by a lock the check could not see: the configs after it see the flag as
            // the check does not.
            handled = i + 1;
            inconclusive_ = handled < c.configs.size();
            held_unseen = true;
            break;
          }
          expect(sending, "not sent, where the check sends it");
          if (p.fails) {
            expect(broke, "its processor did not fail, where the check says it fails");
          } else if (p.hedged && broke) {
            // What the check warned of. What it ran is what it shows; the configs after it
            // start from other values than the check's.
            commands += p.command + "\n";
            failed = true;
            handled = i + 1;
            inconclusive_ = keep_going && handled < c.configs.size();
          } else {
            expect(s.find("done!\r\n") != std::string::npos, "no done!, where the check sends it");
            commands += p.command + "\n";
            sent_flags.insert(HostFlag(p.flag));
          }
          break;
      }
      // A job held by another run's lock neither fails nor sends, whatever it would have met.
      if (!held_unseen && (stops || p.kind == Predicted::kLeft)) failed = true;
    }
    if (inconclusive_) {
      ++inconclusive_cases_;
      return differences;
    }
    if (segments.size() != handled) {
      differ(-1, "the run handled " + std::to_string(segments.size()) + " configs, the check " +
                     std::to_string(handled));
    }
    if (ran.exit_code != (failed ? 255 : 0)) {
      differ(-1, "exit code " + std::to_string(ran.exit_code));
    }
    std::string started = box.Read("run.log");
    std::string expected = Expected(box, c, commands);
    if (started != expected) {
      differ(-1, "the processors saw:\n" + started + "where the shown commands give:\n" + expected);
    }
    std::set<std::string> changed;
    for (const auto& [path, when] : Dates(box)) {
      auto old = before.find(path);
      if (old == before.end() || old->second != when) changed.insert(Canonical(path));
    }
    if (changed != sent_flags) {
      std::string what = "dated:";
      for (const std::string& f : changed) what += " " + f;
      what += "; the check's sent flags:";
      for (const std::string& f : sent_flags) what += " " + f;
      differ(-1, what);
    }
    return differences;
  }

  // Runs the case and fails with each difference.
  void Expect(const Case& c) {
    Report report;
    std::string context;
    for (const Difference& d : Run(c, report, context)) {
      ADD_FAILURE() << c.name << ", " << Where(d.config) << ": " << d.what << context;
    }
  }

  static std::string Fill(const Sandbox& box, std::string text) {
    std::string forward = box.ProgramPath("");
    std::replace(forward.begin(), forward.end(), '\\', '/');
    for (auto [from, to] :
         {std::pair<std::string, std::string>{"{DF}", forward}, {"{D}", box.ProgramPath("")}}) {
      for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, p)) {
        text.replace(p, from.size(), to);
        p += to.size();
      }
    }
    return text;
  }

  // A path as the program writes it ("Z:\..." with "\" or "/") on this machine.
  static std::string HostFlag(std::string path) {
    if (path.size() > 2 && path[1] == ':') path.erase(0, 2);
    std::replace(path.begin(), path.end(), '\\', '/');
    return Canonical(path);
  }

  // Names in any letter case are one file to the program.
  static std::string Canonical(const std::string& path) {
    std::error_code ec;
    return Lower(fs::weakly_canonical(path, ec).string());
  }

  // Every regular file of the sandbox but the logs, with its modification time.
  static std::map<std::string, long> Dates(const Sandbox& box) {
    std::map<std::string, long> dates;
    for (const auto& entry : fs::recursive_directory_iterator(box.HostPath(""))) {
      std::string name = entry.path().filename().string();
      if (name == "run.log" || name == "expected.log" || name == "replay.txt" ||
          name == "stderr.log") {
        continue;
      }
      struct stat st {};
      if (lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        dates[entry.path().string()] = static_cast<long>(st.st_mtime);
      }
    }
    return dates;
  }

  // What the recorder logs when COMSPEC runs the commands as a run starts them, in turn.
  std::string Expected(const Sandbox& box, const Case& c, const std::string& commands) {
    if (commands.empty()) return "";
    box.Write("replay.txt", commands);
    RunOptions options;
    options.program = "bin/w32_launcher.exe";
    options.stderr_file = box.HostPath("stderr.log");
    options.args = {LauncherState(c.comspec), "replay"};
    box.Run(options);
    return box.Read("expected.log");
  }

  fs::path check_, recorder_, launcher_;
  bool inconclusive_ = false;
  // Cases whose comparison ended at a job that failed as its warning said it might, with
  // --keep-going and configs after it.
  int inconclusive_cases_ = 0;
};

// --- Random cases ------------------------------------------------------------------------------

class CaseMaker {
 public:
  explicit CaseMaker(uint32_t seed) : random_(seed) {}

  Case Make(const std::string& name) {
    Case c;
    c.name = name;
    if (Chance(30)) c.options.push_back("-k");
    if (Chance(30)) c.options.push_back("--catch-up");
    size_t roll = Pick(100);
    c.comspec = roll < 55   ? Comspec::kKept
                : roll < 68 ? Comspec::kSet
                : roll < 80 ? Comspec::kUnset
                : roll < 90 ? Comspec::kNoFile
                : roll < 95 ? Comspec::kDirectory
                            : Comspec::kNotAProgram;
    // A bare "flags/f4.flg" is bin\flags/f4.flg: a file there where that directory is made.
    bool bin_flags = Chance(50);
    if (bin_flags) c.dirs.push_back("bin/flags");
    for (const char* flag :
         {"flags/f1.flg", "flags/f2.flg", "bin/f3.flg", "bin/flags/f4.flg", "flags/f5.flg"}) {
      static const int kDays[] = {-1, 0, 1, 2, 3, -3, -10};
      if (Chance(30) || (!bin_flags && std::string(flag).rfind("bin/flags", 0) == 0)) continue;
      int days = kDays[Pick(std::size(kDays))];
      Hold hold = Chance(8) ? Hold::kOpen : Chance(8) ? Hold::kLock : Hold::kNone;
      c.flags.push_back({flag, days, hold});
    }
    c.files["files/a.zip"] = "a";
    c.files["files/b c.zip"] = "b";
    c.files["common.inc"] = Config({Line("fileecho", "NEWFILES"), Line("include", "common2.inc")});
    c.files["common2.inc"] = Config({Line("runstring", Runstring())});
    int count = 1 + static_cast<int>(Pick(6));
    for (int i = 1; i <= count; ++i) {
      std::string config = "c" + std::to_string(i) + ".cfg";
      if (i > 1 && Chance(8)) {
        c.configs.push_back(c.configs[Pick(c.configs.size())]);  // a config named twice
        continue;
      }
      c.files[config] = Job();
      c.configs.push_back(config);
    }
    return c;
  }

 private:
  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  bool Chance(int percent) { return static_cast<int>(Pick(100)) < percent; }
  template <size_t N>
  std::string OneOf(const char* const (&texts)[N]) {
    return texts[Pick(N)];
  }

  std::string Line(const std::string& keyword, const std::string& value) {
    std::string k = keyword;
    if (Chance(20)) {
      for (char& ch : k) ch = static_cast<char>(toupper(ch));
    }
    return k + (Chance(20) ? "\t" : " ") + value;
  }

  std::string Config(const std::vector<std::string>& lines) {
    const char* end = Chance(70) ? "\r\n" : "\n";
    std::string text;
    for (const std::string& l : lines) text += l + end;
    return text;
  }

  std::string Runstring() {
    static const char* const kRunstrings[] = {
        "{D}rec.exe @FileName@ @FileEcho@ @Description@",
        "rec.exe \"@Description@\" @FileNameOnly@",
        "{D}rec.exe @FILENAME@ @fileecho@ 100%",
        // cmd.exe strips the first and the last quote of these three
        "\"{D}my procs\\rec.exe\" \"@Description@\" @FileName@",
        "\"\"\"{D}my procs\\rec.exe\"\" @FileName@ \"\"@Description@\"\"\"",
        "\"{D}rec.exe\" \"@FileName@\" @FileEcho@",
        // and keeps two
        "\"{D}my procs\\rec.exe\" @FileEcho@",
        "call \"{D}my procs\\rec.exe\" @FileName@ \"@Description@\"",
        // quotes around the whole value go, and what is left names no program
        "\"{D}rec.exe\" \"@FileName@\" \"@Description@\"",
        "{DF}rec.exe \"@FileName@\" @FileEcho@",
    };
    return OneOf(kRunstrings);
  }

  // Day words that name today, yesterday, or other days.
  std::string When() {
    static const char* const kNames[] = {"sun", "Mon", "TUE", "wednesday", "Thu", "fri", "Sat"};
    time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    const std::string today = kNames[t.tm_wday];
    const std::string yesterday = kNames[(t.tm_wday + 6) % 7];
    const std::string day = std::to_string(t.tm_mday);
    const std::string day_before = std::to_string(t.tm_mday == 1 ? 31 : t.tm_mday - 1);
    static const char* const kDays[] = {"Mon", "sunday", "3", "0", "tue", "Fri", "Saturday"};
    static const char* const kMonthDays[] = {"1", "15", "28", "30", "31", "05"};
    size_t roll = Pick(20);
    if (roll < 6) return "daily";
    if (roll < 12) {
      std::string w = "weekly";
      for (size_t n = 1 + Pick(3); n > 0; --n) {
        w += " " + (Chance(40) ? today : Chance(40) ? yesterday : OneOf(kDays));
      }
      return w;
    }
    if (roll < 18) {
      std::string w = "monthly";
      for (size_t n = 1 + Pick(3); n > 0; --n) {
        w += " " + (Chance(40) ? day : Chance(40) ? day_before : OneOf(kMonthDays));
      }
      return w;
    }
    static const char* const kOdd[] = {"sometimes", "\"daily\""};
    return OneOf(kOdd);
  }

  std::string Job() {
    static const char* const kFiles[] = {"{D}files\\a.zip", "files\\a.zip", "{D}files\\b c.zip",
                                         "files/a.zip"};
    static const char* const kDescriptions[] = {
        "Daily", "Two words", "\"Quoted words\"", "\"Today & yesterday\"", "\"50% of 100%\"",
    };
    static const char* const kFlags[] = {
        "{D}flags\\f1.flg", "flags\\f1.flg",    "{D}flags\\f2.flg", "f3.flg",
        "flags/f4.flg",     "{DF}flags/f5.flg", "{D}nodir\\x.flg",
    };
    std::vector<std::string> lines;
    if (Chance(40)) lines.push_back(Line("fileecho", Chance(80) ? "NEWFILES" : "OTHER.ECHO"));
    if (Chance(85)) lines.push_back(Line("filename", OneOf(kFiles)));
    if (Chance(85)) lines.push_back(Line("description", OneOf(kDescriptions)));
    if (Chance(40)) lines.push_back(Line("runstring", Runstring()));
    if (Chance(92)) lines.push_back(Line("flagname", OneOf(kFlags)));
    if (Chance(92)) lines.push_back(Line("when", When()));
    for (size_t i = lines.size(); i > 1; --i) std::swap(lines[i - 1], lines[Pick(i)]);
    // The shared values come first, so that the config's own lines can override them.
    if (Chance(60)) lines.insert(lines.begin(), Line("include", "common.inc"));
    return Config(lines);
  }

  std::mt19937 random_;
};

int EnvNumber(const char* name, long fallback) {
  const char* text = getenv(name);
  return static_cast<int>(text != nullptr && *text != '\0' ? strtol(text, nullptr, 10) : fallback);
}

TEST_F(W32DifferentialTest, RandomCasesOfToday) {
  const int cases = EnvNumber("HATCHLET_W32_DIFF_CASES", kDefaultCases);
  const auto seed = static_cast<uint32_t>(EnvNumber("HATCHLET_W32_DIFF_SEED", kDefaultSeed));
  // More cases than the default are a survey: every difference counted by its kind.
  const bool survey = cases > kDefaultCases;
  CaseMaker maker(seed);
  std::map<std::string, int> kinds;
  std::map<Predicted::Kind, int> seen;
  int differing = 0;
  for (int i = 0; i < cases; ++i) {
    Case c = maker.Make("random case " + std::to_string(i) + " of seed " + std::to_string(seed));
    Report report;
    std::string context;
    std::vector<Difference> differences = Run(c, report, context);
    for (const Predicted& p : report.jobs) ++seen[p.kind];
    if (differences.empty()) continue;
    ++differing;
    const Difference& first = differences.front();
    std::string kind = "something else";
    if (first.config >= 0) {
      kind = KindOf(c, report.jobs[static_cast<size_t>(first.config)]);
    } else {
      for (const Predicted& p : report.jobs) {
        if (p.kind == Predicted::kSend && (kind = KindOf(c, p)) != "something else") break;
      }
    }
    if (kinds[kind]++ == 0 || !survey) {
      ADD_FAILURE() << c.name << " (" << kind << "), " << Where(first.config) << ": " << first.what
                    << context;
    }
    if (!survey) break;  // the first difference says enough
  }
  std::printf("%d of %d cases differ (%d compared up to a job that failed as warned)", differing,
              cases, inconclusive_cases_);
  for (const auto& [kind, n] : kinds) std::printf("; %s: %d", kind.c_str(), n);
  std::printf("\noutcomes: %d not due, %d skipped, %d left, %d stopped, %d sent\n",
              seen[Predicted::kNotDue], seen[Predicted::kSkip], seen[Predicted::kLeft],
              seen[Predicted::kStop], seen[Predicted::kSend]);
  for (auto kind : {Predicted::kNotDue, Predicted::kSkip, Predicted::kLeft, Predicted::kStop,
                    Predicted::kSend}) {
    EXPECT_GT(seen[kind], 0) << "outcome " << kind << " never met";
  }
}

// The cases once found to differ, each at its smallest: one job that a run would send today.
Case OneJob(const std::string& name, const std::string& lines, Comspec comspec = Comspec::kKept) {
  return {.name = name,
          .files = {{"files/a.zip", "a"},
                    {"a.cfg",
                     "fileecho NEWFILES\r\nfilename files\\a.zip\r\ndescription Two words\r\n"
                     "when daily\r\n" +
                         lines}},
          .comspec = comspec,
          .configs = {"a.cfg"}};
}

const char kPlainProcessor[] = "runstring {D}rec.exe @FileName@ @FileEcho@\r\n";

// What the check and the run agree on: the cure for a quoted processor path, the two quotes
// cmd.exe keeps, a "/" name where its directory is there, COMSPEC named in full.
TEST_F(W32DifferentialTest, CasesOnceFoundToDiffer) {
  std::vector<Case> cases = {
      OneJob("call_before_a_quoted_processor",
             "runstring call \"{D}my procs\\rec.exe\" @FileName@ \"@Description@\"\r\n"
             "flagname flags\\a.flg\r\n"),
      OneJob(
          "two_quotes_around_the_processor_alone",
          "runstring \"{D}my procs\\rec.exe\" @FileName@ @FileEcho@\r\nflagname flags\\a.flg\r\n"),
      OneJob("percent_and_ampersand_inside_quotes",
             "runstring {D}rec.exe @FileName@ \"50% of 100% & more\"\r\nflagname flags\\a.flg\r\n"),
      OneJob("comspec_set_to_cmd", std::string(kPlainProcessor) + "flagname flags\\a.flg\r\n",
             Comspec::kSet),
  };
  Case slash = OneJob("bare_name_with_a_slash_where_its_directory_is_there",
                      std::string(kPlainProcessor) + "flagname flags/a.flg\r\n");
  slash.dirs = {"bin/flags"};
  cases.push_back(slash);
  // Dated tomorrow counts as sent; two days ahead does not, and is dated today.
  for (int days : {1, 2}) {
    Case ahead = OneJob("flag_dated_" + std::to_string(days) + "_days_ahead",
                        std::string(kPlainProcessor) + "flagname flags\\a.flg\r\n");
    ahead.flags = {{"flags/a.flg", days}};
    cases.push_back(ahead);
  }
  for (const Case& c : cases) Expect(c);
}

// COMSPEC unset, naming no file or a directory: every send fails, and the check says so.
TEST_F(W32DifferentialTest, ComspecUnsetOrNamingNoFile) {
  for (Comspec comspec : {Comspec::kUnset, Comspec::kNoFile, Comspec::kDirectory}) {
    Expect(OneJob(std::string("comspec_") + LauncherState(comspec),
                  std::string(kPlainProcessor) + "flagname flags\\a.flg\r\n", comspec));
  }
}

// A command that begins with a quote and holds more than two: cmd.exe strips the first and the
// last, and the processor is not found, as the check's warning that names the cure says.
TEST_F(W32DifferentialTest, CommandsThatCmdMangles) {
  int n = 0;
  for (const char* runstring : {
           "runstring \"{D}my procs\\rec.exe\" \"@Description@\" @FileName@\r\n",
           "runstring \"\"\"{D}my procs\\rec.exe\"\" @FileName@ \"\"@Description@\"\"\"\r\n",
           "runstring \"{D}rec.exe\" \"@FileName@\" @FileEcho@\r\n",
       }) {
    Expect(OneJob("mangled_" + std::to_string(++n),
                  std::string(runstring) + "flagname flags\\a.flg\r\n"));
  }
}

// A bare flag name with "/" is a name in the program's directory, where no directory "flags"
// is: the run cannot make it.
TEST_F(W32DifferentialTest, BareFlagNameWithASlash) {
  Expect(
      OneJob("bare_name_with_a_slash", std::string(kPlainProcessor) + "flagname flags/a.flg\r\n"));
}

// A flag held open without write sharing (a backup tool) leaves the job with the run's
// warning; under another run's LockFileEx lock it is skipped, which the check cannot see and
// says so.
TEST_F(W32DifferentialTest, FlagHeldByAnotherProgram) {
  for (Hold hold : {Hold::kOpen, Hold::kLock}) {
    Case c = OneJob(hold == Hold::kOpen ? "flag_held_open" : "flag_locked",
                    std::string(kPlainProcessor) + "flagname flags\\a.flg\r\n");
    c.flags = {{"flags/a.flg", -1, hold}};
    Expect(c);
  }
}

// COMSPEC naming a file that is no program: every send fails, as the check must say.
TEST_F(W32DifferentialTest, ComspecNamingAFileThatIsNoProgram) {
  Expect(OneJob("comspec_names_win_ini", std::string(kPlainProcessor) + "flagname flags\\a.flg\r\n",
                Comspec::kNotAProgram));
}

}  // namespace
}  // namespace e2e
