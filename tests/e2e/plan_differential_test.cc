// hatchlet-check held against real runs. Random configs (include chains, values carried over
// between configs, keywords in any case, day lists with the 29th to the 31st, invalid words,
// missing values, LF and CR LF lines), random flag files (missing, dated yesterday, today,
// tomorrow, two days and a year ahead, made for a lock in 1980, a directory, reached through a
// symlinked directory, in a world-writable directory, read-locked by a reader or write-locked as
// by another run while the check and the run look at it), the job's file present, missing, older
// or newer than the flag (sendif), a series of files and masks that match none, one or many
// (newest), and dates (month ends, a leap day, year
// ends, the days the clocks change in Europe/Berlin and America/New_York): the check's report for
// the date is read, and a run put on that date by libfaketime must do what the report says of
// each config: print its skip line or its fatal text, start the commands the report shows, and
// date exactly the flag files of the jobs it says are sent. The cases once found to differ are
// rows of their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "case_dates.h"
#include "fake_time.h"
#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// --- What the report says ------------------------------------------------------------------

struct Predicted {
  enum Kind { kNotDue, kSkip, kLeft, kStop, kSend, kMark } kind = kNotDue;
  // The skip line or the mark's line (without its indent), the warning or the fatal text.
  std::string text;
  std::string command;     // kSend: the command whole
  std::string flag;        // kSend, kMark: the flag file's full path
  bool fails = false;      // kSend: the interpreter cannot read the command
  bool caught_up = false;  // made due by --catch-up
};

struct Report {
  bool usage = false;
  bool refused = false;     // the options go not together: a run shows its usage
  bool clock_stop = false;  // a run on the day stops before its first config
  std::vector<Predicted> jobs;
  std::string stops_at;  // the config a run without keep-going stops at
};

Report ReadReport(const std::string& out, const std::vector<std::string>& configs) {
  const std::string kLeaves = "leave, and fail: Warning: ";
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
    if (line.rfind("  a run would  show the usage", 0) == 0) report.usage = true;
    if (line.rfind("hatchlet-check: wrong value of option - ", 0) == 0) report.refused = true;
    if (line == "  a run would  stop: Fatal: the system clock is outside 1980-2107") {
      report.clock_stop = true;
    }
    const std::string stops = "a run stops at ";
    if (line.rfind(stops, 0) == 0 && report.stops_at.empty()) {
      std::string rest = line.substr(stops.size());
      report.stops_at = rest.substr(0, rest.find_first_of(" ;"));
    }
    if (job == nullptr || line.size() < 15 || line.rfind("  ", 0) != 0) continue;
    std::string label = line.substr(2, 13);
    label.erase(label.find_last_not_of(' ') + 1);
    std::string value = line.substr(15);
    if (label == "due") {
      job->caught_up = value.find("caught up") != std::string::npos;
    } else if (label == "command") {
      job->command = value;
    } else if (label == "flag file") {
      job->flag = value.substr(0, value.find("  "));
    } else if (label == "error" && value.find("the interpreter cannot read") != std::string::npos &&
               value.rfind("a run stops here", 0) == 0) {
      job->fails = true;
    } else if (label == "a run would") {
      const std::string kMarks = "mark sent, no processor started (\"";
      if (value.rfind(kMarks, 0) == 0) {
        job->kind = Predicted::kMark;
        job->text = value.substr(kMarks.size(), value.size() - kMarks.size() - 2);
      } else if (value.rfind("send", 0) == 0) {
        job->kind = Predicted::kSend;
      } else if (value.rfind("skip: not due", 0) == 0) {
        job->kind = Predicted::kNotDue;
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

struct Case {
  std::string name;
  std::string zone = "UTC";
  Date date{2027, 1, 31};
  std::map<std::string, std::string> files;  // relative path, bytes ({D} and {REC} expanded)
  // Flag files: relative path, days from the date and the local time; days 9999 for a directory.
  struct Flag {
    std::string path;
    int days;
    int hour = 12;
    int minute = 0;
    short lock = F_UNLCK;  // held on it by this test while the check and the run look at it
  };
  std::vector<Flag> flags;
  std::vector<std::string> options;
  std::vector<std::string> configs;
};

constexpr int kDirectory = 9999;
constexpr int kLockDate = -100000;  // 1980-01-01 00:00

class PlanDifferentialTest : public testing::Test {
 protected:
  void SetUp() override {
    if (CurrentProfile().name != "host") GTEST_SKIP() << "the host build's check and run";
    // valgrind would take the preloaded clock for its own.
    if (CurrentProfile().wrapped) GTEST_SKIP() << "a wrapped run cannot be put on a date";
    FindFakeTime(library_);
    if (library_.empty()) return;
  }

  // Runs the case; every difference is a failure that names the case.
  void Run(const Case& c) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    std::string check = box.PlaceProgram(HATCHLET_CHECK_EXE);
    std::string check_at_noon = box.PlaceProgram(HATCHLET_CHECK_DYNAMIC_EXE);
    std::string run = box.PlaceProgram(HATCHLET_DYNAMIC_EXE);
    // The recorder writes its arguments, each ended by a NUL, and a newline after them.
    box.Write("rec.sh", "for a in \"$@\"; do printf '%s\\0' \"$a\"; done >> \"${REC_LOG:-" +
                            box.HostPath("run.log") + "}\"\necho >> \"${REC_LOG:-" +
                            box.HostPath("run.log") + "}\"\n");
    box.MakeDir("flags");
    box.MakeDir("files");
    box.MakeDir("pub");  // world-writable, as /tmp: no flag there is ever used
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
      time_t t = f.days == kLockDate ? LocalMoment({1980, 1, 1}, 0, 0, 0)
                                     : LocalMoment(c.date, f.days, f.hour, f.minute);
      struct timespec times[2] = {{t, 0}, {t, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, box.HostPath(f.path).c_str(), times, 0), 0);
    }
    std::map<std::string, struct timespec> before = Dates(box);
    // A reader's read lock, or another run's write lock, from a descriptor of this process.
    std::vector<int> lock_holders;
    for (const Case::Flag& f : c.flags) {
      if (f.days == kDirectory || f.lock == F_UNLCK) continue;
      int fd = open(box.HostPath(f.path).c_str(), f.lock == F_WRLCK ? O_RDWR : O_RDONLY);
      struct flock lock {};
      lock.l_type = f.lock;
      lock.l_whence = SEEK_SET;
      ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0) << f.path;
      lock_holders.push_back(fd);
    }

    std::vector<std::string> at_noon = FakeTimeEnv(library_, Iso(c.date) + " 12:00:00");
    // A forced send weighs a flag's time against the moment: the check looks at the run's.
    bool forced = std::find(c.options.begin(), c.options.end(), "--force") != c.options.end();
    RunOptions check_options;
    check_options.program = forced ? check_at_noon : check;
    check_options.env = {"TZ=" + c.zone};
    if (forced) check_options.env.insert(check_options.env.end(), at_noon.begin(), at_noon.end());
    check_options.args = {"--date=" + Iso(c.date)};
    for (const std::string& o : c.options) check_options.args.push_back(o);
    for (const std::string& cfg : c.configs) check_options.args.push_back(cfg);
    RunResult checked = box.Run(check_options);
    Report report = ReadReport(checked.out, c.configs);

    RunOptions run_options;
    run_options.program = run;
    run_options.env = {"TZ=" + c.zone};
    run_options.env.insert(run_options.env.end(), at_noon.begin(), at_noon.end());
    for (const std::string& o : c.options) run_options.args.push_back(o);
    for (const std::string& cfg : c.configs) run_options.args.push_back(cfg);
    RunResult ran = box.Run(run_options);
    for (int fd : lock_holders) close(fd);
    std::string context = "\n--- check:\n" + checked.out + "\n--- run:\n" + ran.out;

    if (report.refused) {
      EXPECT_EQ(checked.exit_code, 2) << context;
      EXPECT_EQ(ran.exit_code, 254) << context;
      EXPECT_NE(ran.out.find("\r\nWrong value of option - --mark-sent\r\n"), std::string::npos)
          << context;
      EXPECT_EQ(ran.out.find("parsing config"), std::string::npos) << context;
      ++refusals_;
      return;
    }
    if (report.usage) {
      EXPECT_EQ(ran.exit_code, 254) << context;
      EXPECT_EQ(ran.out.find("parsing config"), std::string::npos) << context;
      return;
    }
    if (report.clock_stop) {
      EXPECT_EQ(ran.exit_code, 255) << context;
      EXPECT_NE(ran.out.find("\r\nFatal: the system clock is outside 1980-2107\r\n\r\n"),
                std::string::npos)
          << context;
      EXPECT_EQ(ran.out.find("parsing config"), std::string::npos) << context;
      std::map<std::string, struct timespec> after = Dates(box);
      EXPECT_EQ(after.size(), before.size()) << context;
      for (const auto& [path, when] : after) {
        auto old = before.find(path);
        EXPECT_TRUE(old != before.end() && old->second.tv_sec == when.tv_sec) << path << context;
      }
      return;
    }
    ASSERT_EQ(report.jobs.size(), c.configs.size()) << context;
    for (const Predicted& p : report.jobs) {
      ++seen_[p.kind];
      if (p.caught_up && p.kind != Predicted::kSend) ++caught_up_not_sent_;
      if (p.text.find(" is not there yet") != std::string::npos) ++file_waits_;
      if (p.text.find(" has not changed since") != std::string::npos) ++file_unchanged_;
      if (p.text.rfind("no file matches ", 0) == 0) ++no_match_stops_;
      if (p.kind == Predicted::kSend && p.command.find("nodelist.00") != std::string::npos) {
        ++series_sent_;
      }
    }
    std::vector<std::string> segments = ConfigSegments(ran.out);
    bool keep_going = false;
    for (const std::string& o : c.options) keep_going = keep_going || o == "-k";
    // What the run handled: up to the first stop, or all of them with keep-going.
    size_t handled = c.configs.size();
    std::set<std::string> sent_flags;
    std::string commands;
    bool failed = false;
    for (size_t i = 0; i < c.configs.size(); ++i) {
      const Predicted& p = report.jobs[i];
      bool stops = p.kind == Predicted::kStop || (p.kind == Predicted::kSend && p.fails);
      if (stops || p.kind == Predicted::kLeft) failed = true;
      if (stops && !keep_going && handled == c.configs.size()) {
        handled = i + 1;
        EXPECT_EQ(report.stops_at, c.configs[i]) << context;
      }
      if (i >= handled) continue;
      SCOPED_TRACE(c.configs[i]);
      ASSERT_LT(i, segments.size()) << context;
      const std::string& s = segments[i];
      switch (p.kind) {
        case Predicted::kNotDue:
          EXPECT_NE(s.find("  nothing to send today\r\n\r\n"), std::string::npos) << context;
          EXPECT_EQ(s.find("sending file"), std::string::npos) << context;
          break;
        case Predicted::kSkip:
          EXPECT_NE(s.find("  " + p.text + "\r\n\r\n"), std::string::npos) << context;
          break;
        case Predicted::kLeft:
          EXPECT_NE(s.find("Warning: " + p.text + "\r\n\r\n"), std::string::npos) << context;
          EXPECT_EQ(s.find("sending file"), std::string::npos) << context;
          break;
        case Predicted::kStop:
          EXPECT_NE(s.find("Fatal: " + p.text + "\r\n\r\n"), std::string::npos) << context;
          EXPECT_EQ(s.find("sending file"), std::string::npos) << context;
          break;
        case Predicted::kSend:
          EXPECT_NE(s.find("  sending file "), std::string::npos) << context;
          commands += p.command + "\n";
          if (p.fails) {
            EXPECT_NE(s.find("Fatal: fileecho processor returned non-zero exitcode"),
                      std::string::npos)
                << context;
          } else {
            EXPECT_NE(s.find("done!\r\n"), std::string::npos) << context;
            sent_flags.insert(fs::weakly_canonical(p.flag).string());
          }
          break;
        case Predicted::kMark:
          EXPECT_NE(s.find("  " + p.text + "\r\n\r\n"), std::string::npos) << context;
          EXPECT_EQ(s.find("sending file"), std::string::npos) << context;
          sent_flags.insert(fs::weakly_canonical(p.flag).string());
          break;
      }
    }
    EXPECT_EQ(segments.size(), handled) << context;
    EXPECT_EQ(ran.exit_code, failed ? 255 : 0) << context;
    // The run's processors saw what the report's commands give the shell.
    EXPECT_EQ(box.Read("run.log"), Expected(box, commands)) << context;
    // Exactly the flags of the jobs sent were dated, nothing else was made or changed.
    std::set<std::string> changed;
    for (const auto& [path, when] : Dates(box)) {
      auto old = before.find(path);
      if (old == before.end() || old->second.tv_sec != when.tv_sec) {
        changed.insert(fs::weakly_canonical(path).string());
      }
    }
    EXPECT_EQ(changed, sent_flags) << context;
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

  // Every file of the sandbox but the logs, with its modification time.
  static std::map<std::string, struct timespec> Dates(const Sandbox& box) {
    std::map<std::string, struct timespec> dates;
    for (const auto& entry : fs::recursive_directory_iterator(box.HostPath(""))) {
      std::string name = entry.path().filename().string();
      if (name == "run.log" || name == "expected.log") continue;
      struct stat st {};
      if (lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        dates[entry.path().string()] = st.st_mtim;
      }
    }
    return dates;
  }

  // What the recorder logs when the shell runs the commands, one after another.
  std::string Expected(const Sandbox& box, const std::string& commands) {
    std::string log = box.HostPath("expected.log");
    unlink(log.c_str());
    std::istringstream in(commands);
    for (std::string command; std::getline(in, command);) {
      pid_t pid = fork();
      if (pid == 0) {
        if (chdir(box.HostPath("").c_str()) != 0) _exit(126);
        setenv("REC_LOG", log.c_str(), 1);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      int status = 0;
      waitpid(pid, &status, 0);
    }
    return box.Read("expected.log");
  }

  std::string library_;
  // What the cases met, so that a test can tell that they reach the outcomes it is for.
  std::map<Predicted::Kind, int> seen_;
  int caught_up_not_sent_ = 0;
  int refusals_ = 0;  // cases whose options a run refuses
  // The job's file: waiting for it, unchanged, no match with sendif always, a match sent.
  int file_waits_ = 0;
  int file_unchanged_ = 0;
  int no_match_stops_ = 0;
  int series_sent_ = 0;
};

// --- Random cases ------------------------------------------------------------------------------

class CaseMaker {
 public:
  explicit CaseMaker(uint32_t seed) : random_(seed) {}

  Case Make(const std::string& name) {
    Case c;
    c.name = name;
    static const std::pair<const char*, Date> kDays[] = {
        {"Europe/Berlin", {2027, 3, 28}},
        {"Europe/Berlin", {2027, 10, 31}},
        {"America/New_York", {2027, 3, 14}},
        {"America/New_York", {2027, 11, 7}},
        {"UTC", {2027, 1, 31}},
        {"UTC", {2027, 2, 28}},
        {"Europe/Berlin", {2027, 4, 30}},
        {"America/New_York", {2028, 2, 29}},
        {"UTC", {2027, 12, 31}},
        {"Europe/Berlin", {2028, 1, 1}},
    };
    const auto& day = kDays[Pick(std::size(kDays))];
    c.zone = day.first;
    c.date = day.second;
    if (Chance(30)) c.options.push_back("-k");
    if (Chance(30)) c.options.push_back("--catch-up");
    for (const char* option : {"--strict", "--force", "--mark-sent"}) {
      if (Chance(15)) c.options.push_back(option);
    }
    for (const char* flag : {"flags/f1.flg", "flags/f2.flg", "bin/f3.flg", "pub/f4.flg"}) {
      static const int kAges[] = {-1, 0, 1, 2, 365, kLockDate, -3, -10};
      static const int kHours[][2] = {{0, 30}, {2, 30}, {12, 0}, {23, 30}};
      if (Chance(25)) continue;  // missing
      const auto& hour = kHours[Pick(std::size(kHours))];
      short lock = Chance(10) ? F_RDLCK : Chance(8) ? F_WRLCK : F_UNLCK;
      c.flags.push_back({flag, kAges[Pick(std::size(kAges))], hour[0], hour[1], lock});
    }
    if (Chance(20)) c.flags.push_back({"flags/dir.flg", kDirectory});
    // The job's files, dated as the flags are, before or after them (sendif changed), and a
    // series that newest takes the latest of; each file's arrival is the test's own time,
    // before every date drawn.
    for (const char* file :
         {"files/a.zip", "files/nodelist.001", "files/nodelist.002", "files/nodelist.a;b"}) {
      static const int kFileAges[] = {-20, -2, -1, 0};
      if (FileChance(30)) continue;
      c.flags.push_back(
          {file, kFileAges[FilePick(std::size(kFileAges))], FileChance(50) ? 1 : 13, 0});
    }
    c.files["files/a.zip"] = "a";
    c.files["files/b c.zip"] = "b";
    c.files["common.cfg"] = Config({Line("fileecho", "NEWFILES"), Line("include", "common2.cfg")});
    c.files["common2.cfg"] = Config({Line("runstring", Runstring())});
    int count = 1 + static_cast<int>(Pick(4));
    for (int i = 1; i <= count; ++i) {
      std::string config = "c" + std::to_string(i) + ".cfg";
      if (i > 1 && Chance(10)) {
        c.configs.push_back(c.configs[Pick(c.configs.size())]);  // a config named twice
        continue;
      }
      c.files[config] = Job(c.date);
      c.configs.push_back(config);
    }
    return c;
  }

 private:
  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  // The draws of the job's file (sendif, newest) take a generator of their own, so that the
  // cases drawn before those keywords were are drawn still, with those lines added.
  size_t FilePick(size_t n) {
    return std::uniform_int_distribution<size_t>(0, n - 1)(file_random_);
  }
  bool FileChance(int percent) { return static_cast<int>(FilePick(100)) < percent; }
  bool Chance(int percent) { return static_cast<int>(Pick(100)) < percent; }
  template <size_t N>
  std::string OneOf(const char* const (&texts)[N]) {
    return texts[Pick(N)];
  }

  std::string Keyword(const std::string& lower) {
    std::string k = lower;
    if (Chance(30)) {
      for (char& ch : k) ch = static_cast<char>(toupper(ch));
    } else if (Chance(30)) {
      k[0] = static_cast<char>(toupper(k[0]));
    }
    return k;
  }

  std::string Line(const std::string& keyword, const std::string& value) {
    return Keyword(keyword) + (Chance(20) ? "\t" : " ") + value;
  }

  std::string Config(const std::vector<std::string>& lines) {
    const char* end = Chance(50) ? "\n" : "\r\n";
    std::string text;
    for (const std::string& l : lines) text += l + end;
    return text;
  }

  std::string Runstring() {
    static const char* const kRunstrings[] = {
        "sh {REC} @FileName@ @FileEcho@ @Description@",
        "sh {REC} \"@Description@\" @FileNameOnly@",
        "sh {REC} @FILENAME@ @fileecho@",
        "sh {REC} \"@FileName@\" '@Description@'",
    };
    return OneOf(kRunstrings);
  }

  // Day words that name the date, the day before it, or other days.
  std::string When(const Date& date) {
    static const char* const kNames[] = {"sun", "Mon", "TUE", "wednesday", "Thu", "fri", "Sat"};
    struct tm t {};
    t.tm_year = date.year - 1900;
    t.tm_mon = date.month - 1;
    t.tm_mday = date.day;
    t.tm_hour = 12;
    timegm(&t);
    const std::string today = kNames[t.tm_wday];
    const std::string yesterday = kNames[(t.tm_wday + 6) % 7];
    const std::string day = std::to_string(date.day);
    const std::string day_before = std::to_string(date.day == 1 ? 31 : date.day - 1);
    static const char* const kDays[] = {"Mon", "sunday",  "3", "0",       "tue",
                                        "Fri", "mon,fri", "7", "Saturday"};
    static const char* const kMonthDays[] = {"1",  "15", "28", "29", "30",
                                             "31", "05", "0",  "32", "x"};
    size_t roll = Pick(20);
    if (roll < 5) return "daily";
    if (roll < 11) {
      std::string w = Chance(50) ? "weekly" : "Weekly";
      for (size_t n = Pick(4); n > 0; --n) {
        w += " " + (Chance(40) ? today : Chance(30) ? yesterday : OneOf(kDays));
      }
      return w;
    }
    if (roll < 17) {
      std::string w = "monthly";
      for (size_t n = Pick(4); n > 0; --n) {
        w += " " + (Chance(40) ? day : Chance(30) ? day_before : OneOf(kMonthDays));
      }
      return w;
    }
    static const char* const kOdd[] = {"sometimes", "\"daily\"", "", "daily anything"};
    return OneOf(kOdd);
  }

  std::string Job(const Date& date) {
    static const char* const kFiles[] = {"{D}files/a.zip", "files/a.zip", "{D}files/b c.zip",
                                         "{D}files/missing.zip"};
    static const char* const kDescriptions[] = {"Daily", "Two words", "\"Quoted words\"",
                                                "\"semi;colon\""};
    static const char* const kFlags[] = {"{D}flags/f1.flg", "{D}link/f1.flg", "{D}flags/f2.flg",
                                         "f3.flg",          "{D}pub/f4.flg",  "{D}flags/dir.flg",
                                         "{D}nodir/x.flg"};
    std::vector<std::string> lines;
    if (Chance(50)) lines.push_back(Line("fileecho", Chance(80) ? "NEWFILES" : "OTHER.ECHO"));
    if (Chance(92)) lines.push_back(Line("filename", OneOf(kFiles)));
    if (Chance(92)) lines.push_back(Line("description", OneOf(kDescriptions)));
    if (Chance(40)) lines.push_back(Line("runstring", Runstring()));
    if (Chance(92)) lines.push_back(Line("flagname", OneOf(kFlags)));
    if (Chance(90)) lines.push_back(Line("when", When(date)));
    if (Chance(10)) lines.push_back("colour blue");
    for (size_t i = lines.size(); i > 1; --i) std::swap(lines[i - 1], lines[Pick(i)]);
    static const char* const kMasks[] = {"{D}files/nodelist.*", "files/nodelist.00?",
                                         "{D}files/*.zip", "{D}files/none.*"};
    static const char* const kSendIfs[] = {"always",  "exists", "changed",
                                           "CHANGED", "Exists", "sometimes"};
    // newest after filename replaces it; filename after newest replaces that again.
    if (FileChance(30)) lines.push_back(Line("newest", kMasks[FilePick(std::size(kMasks))]));
    if (FileChance(5)) lines.push_back(Line("filename", OneOf(kFiles)));
    if (FileChance(35)) lines.push_back(Line("sendif", kSendIfs[FilePick(std::size(kSendIfs))]));
    // The shared values come first, so that the config's own lines can override them.
    if (Chance(60)) lines.insert(lines.begin(), Line("include", "common.cfg"));
    return Config(lines);
  }

  std::mt19937 random_;
  std::mt19937 file_random_{20261231};
};

TEST_F(PlanDifferentialTest, RandomConfigsFlagsAndDates) {
  constexpr int kCases = 300;
  const uint32_t seed = 20261225;
  CaseMaker maker(seed);
  for (int i = 0; i < kCases; ++i) {
    Run(maker.Make("random case " + std::to_string(i) + " of seed " + std::to_string(seed)));
    if (HasFailure()) break;  // the first difference says enough
  }
  // Every outcome, and jobs caught up that a run leaves, skips or stops at.
  for (auto kind : {Predicted::kNotDue, Predicted::kSkip, Predicted::kLeft, Predicted::kStop,
                    Predicted::kSend, Predicted::kMark}) {
    EXPECT_GT(seen_[kind], 0) << "outcome " << kind << " never met";
  }
  EXPECT_GT(refusals_, 0) << "--force with --mark-sent never drawn";
  EXPECT_GT(file_waits_, 0);
  EXPECT_GT(file_unchanged_, 0);
  EXPECT_GT(no_match_stops_, 0);
  EXPECT_GT(series_sent_, 0);
  std::printf(
      "the job's file: %d waited for, %d unchanged, %d matched nothing, %d of a series sent\n",
      file_waits_, file_unchanged_, no_match_stops_, series_sent_);
  std::printf(
      "outcomes: %d not due, %d skipped, %d left, %d stopped, %d sent, %d marked; %d caught up "
      "and not sent; %d refused\n",
      seen_[Predicted::kNotDue], seen_[Predicted::kSkip], seen_[Predicted::kLeft],
      seen_[Predicted::kStop], seen_[Predicted::kSend], seen_[Predicted::kMark],
      caught_up_not_sent_, refusals_);
}

// The cases once found to differ, each at its smallest.
TEST_F(PlanDifferentialTest, CasesOnceFoundToDiffer) {
  const std::string job =
      "fileecho NEWFILES\nfilename {D}files/a.zip\ndescription Daily\n"
      "runstring sh {REC} @FileName@\nwhen daily\n";
  std::vector<Case> cases;
  // A flag reached through a symlinked directory is the same file as by its own name.
  cases.push_back({.name = "flag_through_a_symlinked_directory",
                   .files = {{"a.cfg", job + "flagname {D}flags/f1.flg\n"},
                             {"b.cfg", job + "flagname {D}link/f1.flg\n"}},
                   .flags = {{"flags/f1.flg", -1}},
                   .configs = {"a.cfg", "b.cfg"}});
  cases.push_back({.name = "flag_dated_today_through_a_symlinked_directory",
                   .files = {{"b.cfg", job + "flagname {D}link/f1.flg\n"}},
                   .flags = {{"flags/f1.flg", 0}},
                   .configs = {"b.cfg"}});
  // A "?" in the first config's name asks for the usage text.
  cases.push_back({.name = "question_mark_in_the_first_config",
                   .files = {{"a?.cfg", job + "flagname {D}flags/f1.flg\n"}},
                   .configs = {"a?.cfg"}});
  // A command of 250 to 255 bytes runs whole; the description makes it that long.
  for (int length : {250, 253, 255}) {
    cases.push_back({.name = "command_of_" + std::to_string(length) + "_bytes",
                     .files = {{"a.cfg",
                                "fileecho NEWFILES\nfilename f\nflagname {D}flags/f1.flg\n"
                                "runstring sh {REC} @Description@\nwhen daily\n"},
                               {"pad", std::to_string(length)}},
                     .configs = {"a.cfg"}});
  }
  // The first and last days a flag's date can serve, and the days outside them, where a run
  // stops before its first config.
  for (Date day : {Date{1980, 1, 1}, Date{1980, 1, 2}, Date{2107, 12, 30}, Date{2107, 12, 31}}) {
    cases.push_back({.name = "clock_on_" + Iso(day),
                     .date = day,
                     .files = {{"a.cfg", job + "flagname {D}flags/f1.flg\n"}},
                     .configs = {"a.cfg"}});
  }
  // The configs after one at which a run stops.
  cases.push_back(
      {.name = "configs_after_a_stop",
       .files = {{"a.cfg", "when daily\n"}, {"b.cfg", job + "flagname {D}flags/f1.flg\n"}},
       .configs = {"a.cfg", "b.cfg"}});
  cases.push_back(
      {.name = "configs_after_a_stop_with_keep_going",
       .files = {{"a.cfg", "when daily\n"}, {"b.cfg", job + "flagname {D}flags/f1.flg\n"}},
       .options = {"-k"},
       .configs = {"a.cfg", "b.cfg"}});
  // A ";" in a quoted description cuts the command: the shell cannot read what is left.
  cases.push_back({.name = "semicolon_in_a_quoted_description",
                   .files = {{"a.cfg",
                              "fileecho NEWFILES\nfilename f\n"
                              "runstring sh {REC} \"@Description@; x\"\n"
                              "description d\nflagname {D}flags/f1.flg\nwhen daily\n"},
                             {"b.cfg", job + "flagname {D}flags/f2.flg\n"}},
                   .options = {"-k"},
                   .configs = {"a.cfg", "b.cfg"}});
  // A job that --catch-up makes due, whose flag cannot be held: a reader's lock, another run's
  // lock, a directory. The run's plan under the lock once lost the catch-up and the job with it.
  struct Held {
    const char* name;
    int days;
    short lock;
  };
  for (Held h : {Held{"read_lock", -10, F_RDLCK}, Held{"write_lock", -10, F_WRLCK},
                 Held{"directory", kDirectory, F_UNLCK}}) {
    cases.push_back({.name = std::string("caught_up_with_a_") + h.name,
                     .files = {{"a.cfg",
                                "fileecho NEWFILES\nfilename {D}files/a.zip\ndescription Daily\n"
                                "runstring sh {REC} @FileName@\nwhen weekly Mon\n"
                                "flagname {D}flags/f1.flg\n"}},
                     .flags = {{"flags/f1.flg", h.days, 12, 0, h.lock}},
                     .options = {"--catch-up"},
                     .configs = {"a.cfg"}});
  }
  for (Case& c : cases) {
    // A command of an exact length: a description that fills it up. Every sandbox's path is
    // as long as this one's.
    auto pad = c.files.find("pad");
    if (pad != c.files.end()) {
      int length = std::stoi(pad->second);
      c.files.erase(pad);
      int room = length - static_cast<int>(("sh " + Sandbox().HostPath("rec.sh") + " ").size());
      c.files["a.cfg"] += "description " + std::string(static_cast<size_t>(room), 'x') + "\n";
    }
    Run(c);
  }
  // The directory has no date to catch up from: the check and the run agree it is not due.
  EXPECT_EQ(caught_up_not_sent_, 2);
}

}  // namespace
}  // namespace e2e
