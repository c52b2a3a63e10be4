// What the tests of the stand-in builds share: a temporary directory that is the current one,
// its name as the stand-ins show it (drive Z:, backslashes), scripts for child programs, a
// fresh process start with chosen arguments and environment, a clock that reads as scripted,
// and the cases of file access and flag files that both stand-in builds pass alike.
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/platform.h"
#include "scratch_dir.h"
#include "standins/host/host_clock.h"
#include "standins/host/host_start.h"

namespace standin_test {

// The DOS-style name of a host path.
inline std::string Dos(std::string host) {
  for (char& c : host) c = c == '/' ? '\\' : c;
  return "Z:" + host;
}

inline std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return s;
}

// A mask and the names its search matches in the series directory (StandinTest::MakeSeries),
// sorted, each ended by ";".
struct MaskRow {
  const char* mask;
  const char* matches;
};

class StandinTest : public hatchlet::ScratchDirTest {
 protected:
  void TearDown() override {
    ScratchDirTest::TearDown();
    standin::ReplaceClock(nullptr);
    const standin::HostStart& start = saved_;
    if (restarted_) standin::RestartWith(start.argc, start.argv, start.envp);
  }

  // From now on the stand-in's clock gives these readings, one a call, and then the last again.
  static void ScriptClock(const std::vector<standin::LocalTime>& readings) {
    clock_script() = readings;
    clock_calls() = 0;
    standin::ReplaceClock([] {
      size_t i = clock_calls()++;
      const std::vector<standin::LocalTime>& r = clock_script();
      return r[i < r.size() ? i : r.size() - 1];
    });
  }
  // An executable shell script in the temporary directory; returns its DOS-style name.
  std::string Script(const std::string& name, const std::string& body) {
    Put(name, "#!/bin/sh\n" + body);
    EXPECT_EQ(chmod(name.c_str(), 0755), 0);
    return Dos(dir_ + "/" + name);
  }

  // The process starts over with these arguments (after a program name) and this environment.
  void Restart(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    if (!restarted_) saved_ = standin::Started();
    restarted_ = true;
    args_ = {"program"};
    args_.insert(args_.end(), args.begin(), args.end());
    env_ = env;
    argv_.clear();
    for (std::string& a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    envp_.clear();
    for (std::string& e : env_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
    standin::RestartWith(static_cast<int>(args_.size()), argv_.data(), envp_.data());
  }

  // --- A series of files, as a mask finds them --------------------------------------------------

  // A directory of the names a series job meets: files of one series in two letter cases, a file
  // without an extension, a name longer than 8.3, a device's name, and a directory, a symlink and
  // a FIFO that match the series' masks. Each file is dated a day of its own; the dates are in
  // series_dates_, by upper-cased name.
  void MakeSeries() {
    const struct {
      const char* name;
      hatchlet::DateParts date;
    } kFiles[] = {
        {"nodelist.362", {2023, 12, 28, 8, 0, 0}},    {"NODELIST.003", {2024, 1, 3, 8, 0, 2}},
        {"nodelist.a12", {2024, 10, 27, 0, 30, 0}},   {"readme", {2024, 3, 31, 3, 0, 0}},
        {"longername.txt", {2024, 7, 15, 12, 0, 58}}, {"con.txt", {2024, 2, 29, 23, 59, 58}},
    };
    for (const auto& f : kFiles) {
      Put(f.name, f.name);
      std::tm local{};
      local.tm_year = f.date.year - 1900;
      local.tm_mon = f.date.month - 1;
      local.tm_mday = f.date.day;
      local.tm_hour = f.date.hour;
      local.tm_min = f.date.minute;
      local.tm_sec = f.date.second;
      local.tm_isdst = -1;
      struct timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, f.name, times, 0), 0) << f.name;
      series_dates_[Upper(f.name)] = hatchlet::PackFileTime(f.date);
    }
    MakeDir("nodelist.dir");
    ASSERT_EQ(symlink("nodelist.362", "nodelist.lnk"), 0);
    ASSERT_EQ(mkfifo("nodelist.fif", 0666), 0);
  }

  // The names that FindFileMatches gives for the mask, sorted, each with ";"; every match must
  // come with its file's date, and the status of the search must be clear.
  std::string SeriesMatches(const std::string& mask) {
    hatchlet::PlatformStatus = hatchlet::SystemError(5, 5);
    hatchlet::GrowableArray<hatchlet::FileMatch> matches;
    hatchlet::FindFileMatches(hatchlet::ShortStr(mask.data(), mask.size()), matches);
    EXPECT_EQ(hatchlet::PlatformStatus.system, 0) << mask;
    std::vector<std::string> names;
    for (int i = 0; i < matches.Count(); ++i) {
      const hatchlet::FileMatch& m = matches[i];
      std::string name(reinterpret_cast<const char*>(m.name.Bytes()),
                       static_cast<size_t>(m.name.Length()));
      auto date = series_dates_.find(Upper(name));
      EXPECT_TRUE(date != series_dates_.end() && date->second == m.date) << mask << ": " << name;
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::string listed;
    for (const std::string& name : names) listed += name + ";";
    return listed;
  }

  // The build's own rows, and those that match nothing in both builds: no such name, no such
  // directory, and a directory, a symlink, a FIFO or a device where a file would be.
  void ExpectSeriesRows(const MaskRow* rows, size_t count) {
    const MaskRow kNothingRows[] = {
        {"none.*", ""},      {"nodir\\*", ""},     {"nodir\\none", ""},
        {"nodelist.d*", ""}, {"nodelist.dir", ""}, {"nodelist.l*", ""},
        {"nodelist.f*", ""}, {"con.txt", ""},      {"c*.txt", ""},
    };
    MakeSeries();
    for (const MaskRow& row : kNothingRows) {
      EXPECT_EQ(SeriesMatches(row.mask), row.matches) << row.mask;
    }
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(SeriesMatches(rows[i].mask), rows[i].matches) << rows[i].mask;
    }
  }

  // --- Cases that the file access and job locks of both stand-in builds pass alike -------------

  // backend::OpenFile's error for the name, or 0 when it opened the file (closed again at once).
  static int32_t OpenError(const std::string& name, hatchlet::backend::OpenMode mode) {
    hatchlet::SystemError error;
    hatchlet::backend::Handle h =
        hatchlet::backend::OpenFile(hatchlet::ShortStr(name.c_str()), mode, error);
    if (h == hatchlet::backend::kNoHandle) return error.dos;
    hatchlet::backend::CloseFile(h, error);
    return 0;
  }

  static time_t ModifiedAt(const std::string& host_name) {
    struct stat st {};
    return lstat(host_name.c_str(), &st) == 0 ? st.st_mtime : -1;
  }

  // Only regular files are opened, in every mode: a FIFO, a device, a device's reserved name and a
  // directory are refused without waiting on them or making a file; writing never goes through a
  // symlink, reading does. Run in the scratch directory.
  void ExpectOnlyRegularFilesOpen() {
    using namespace hatchlet::backend;  // NOLINT(build/namespaces): the modes of the table below
    constexpr int32_t kDenied = hatchlet::errors::kAccessDenied;
    ASSERT_EQ(mkfifo("fifo", 0666), 0);
    ASSERT_EQ(mkdir("dir", 0777), 0);
    Put("target", "contents");
    struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "target", old_times, 0), 0);
    ASSERT_EQ(symlink("target", "link"), 0);
    ASSERT_EQ(symlink("nowhere", "dangling"), 0);
    Put("existing", "kept");
    struct Row {
      const char* name;
      OpenMode mode;
      int32_t error;
    } rows[] = {
        {"fifo", kOpenRead, kDenied},
        {"fifo", kOpenRewrite, kDenied},
        {"fifo", kOpenAppend, kDenied},
        {"fifo", kOpenUpdate, kDenied},
        {"fifo", kOpenCreateNew, kDenied},
        {"Z:\\dev\\zero", kOpenRead, kDenied},
        {"Z:\\dev\\zero", kOpenUpdate, kDenied},
        {"Z:\\dev\\null", kOpenRewrite, kDenied},
        {"Z:\\dev\\null", kOpenAppend, kDenied},
        {"NUL", kOpenRewrite, kDenied},
        {"nul.cfg", kOpenRewrite, kDenied},
        {"sub\\Com1", kOpenRead, kDenied},
        {"LPT1:", kOpenCreateNew, kDenied},
        {"con", kOpenUpdate, kDenied},
        {"dir", kOpenRead, kDenied},
        {"dir", kOpenRewrite, kDenied},
        {"link", kOpenRead, 0},
        {"link", kOpenRewrite, kDenied},
        {"link", kOpenAppend, kDenied},
        {"link", kOpenUpdate, kDenied},
        {"link", kOpenCreateNew, kDenied},
        {"dangling", kOpenRewrite, kDenied},
        {"dangling", kOpenCreateNew, kDenied},
        {"dangling", kOpenRead, hatchlet::errors::kFileNotFound},
        {"existing", kOpenCreateNew, kDenied},
        {"existing", kOpenUpdate, 0},
        {"missing", kOpenRead, hatchlet::errors::kFileNotFound},
        {"missing", kOpenAppend, hatchlet::errors::kFileNotFound},
        {"missing", kOpenUpdate, hatchlet::errors::kFileNotFound},
        {"nodir\\x", kOpenRead, hatchlet::errors::kPathNotFound},
        {"nodir\\x", kOpenRewrite, hatchlet::errors::kPathNotFound},
        {"nodir\\x", kOpenCreateNew, hatchlet::errors::kPathNotFound},
    };
    alarm(20);  // an open that waits on a FIFO ends the test run here
    for (const Row& row : rows) {
      EXPECT_EQ(OpenError(row.name, row.mode), row.error) << row.name << " mode " << row.mode;
    }
    alarm(0);
    EXPECT_EQ(Get("target"), "contents");
    EXPECT_EQ(ModifiedAt("target"), 1000000000);
    EXPECT_EQ(Get("existing"), "kept");
    struct stat st {};
    EXPECT_TRUE(lstat("fifo", &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_TRUE(lstat("link", &st) == 0 && S_ISLNK(st.st_mode));
    // Nothing was made under a device's name, nor where the dangling link points.
    for (const char* made : {"NUL", "nul.cfg", "LPT1", "con", "nowhere", "missing"}) {
      EXPECT_FALSE(Exists(made)) << made;
    }
  }

  // A flag file is dated as asked, in local time, and read back the same.
  void ExpectFlagFilesDatedAsAsked() {
    using hatchlet::DateParts;
    const DateParts dates[] = {
        {1980, 1, 1, 0, 0, 0},  // a time of 0 is a date all the same
        {2023, 1, 15, 10, 20, 30},
        {2023, 7, 15, 23, 59, 58},
        {2107, 12, 31, 23, 59, 58},
    };
    for (const DateParts& d : dates) {
      hatchlet::PackedFileTime when = hatchlet::PackFileTime(d);
      ASSERT_TRUE(hatchlet::CreateEmptyFile("job.flg", when)) << d.year;
      EXPECT_EQ(hatchlet::FileDate("job.flg"), when) << d.year << "-" << d.month;
      EXPECT_EQ(Get("job.flg"), "");
    }
    Put("target", "contents");
    ASSERT_EQ(symlink("target", "link"), 0);
    time_t target_date = ModifiedAt("target");
    EXPECT_FALSE(hatchlet::CreateEmptyFile("link", hatchlet::PackFileTime({2023, 1, 1, 0, 0, 0})));
    EXPECT_EQ(Get("target"), "contents");
    EXPECT_EQ(ModifiedAt("target"), target_date);
  }

  // The flag file held for the job: an existing one is dated through its handle with its bytes
  // kept; a missing one is made dated as never sent and goes again when let go; what is no
  // regular file, or stands where nothing can be made, is never held.
  void ExpectFlagFilesHeldAndDated() {
    using hatchlet::FlagHold;
    const hatchlet::PackedFileTime when = hatchlet::PackFileTime({2023, 7, 15, 23, 59, 58});
    Put("job.flg", "kept");
    ASSERT_EQ(hatchlet::HoldFlagFile("JOB.FLG"), FlagHold::kHeld);
    EXPECT_EQ(hatchlet::HeldFlagDate(), hatchlet::FileDate("job.flg"));
    EXPECT_EQ(hatchlet::DateHeldFlag(when), hatchlet::FlagDating::kDated);
    EXPECT_EQ(hatchlet::FileDate("job.flg"), when);
    EXPECT_EQ(Get("job.flg"), "kept");

    ASSERT_EQ(hatchlet::HoldFlagFile("new.flg"), FlagHold::kHeld);
    EXPECT_EQ(hatchlet::HeldFlagDate(), hatchlet::PackFileTime({1980, 1, 1, 0, 0, 0}));
    EXPECT_EQ(hatchlet::FileDate("new.flg"), hatchlet::HeldFlagDate());
    hatchlet::ReleaseHeldFlag();
    EXPECT_FALSE(Exists("new.flg"));
    ASSERT_EQ(hatchlet::HoldFlagFile("new.flg"), FlagHold::kHeld);
    EXPECT_EQ(hatchlet::DateHeldFlag(when), hatchlet::FlagDating::kDated);
    EXPECT_EQ(hatchlet::FileDate("new.flg"), when);

    Put("target", "contents");
    ASSERT_EQ(symlink("target", "link"), 0);
    ASSERT_EQ(mkfifo("fifo", 0666), 0);
    MakeDir("dir");
    time_t target_date = ModifiedAt("target");
    for (const char* name : {"link", "fifo", "dir", "nodir\\new.flg", "NUL"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(hatchlet::HoldFlagFile(name), FlagHold::kCannotBeMade);
    }
    EXPECT_EQ(Get("target"), "contents");
    EXPECT_EQ(ModifiedAt("target"), target_date);
    EXPECT_FALSE(Exists("nodir"));
  }

  // The error copy lives at the root of the program's drive, or of the current one when the
  // program's directory is not known.
  void ExpectErrorCopyAtTheRootOfTheProgramsDrive() {
    hatchlet::ShortStr saved = hatchlet::ProgramDir;
    hatchlet::ShortStr path;
    hatchlet::ProgramDir = "Y:\\BIN\\";
    EXPECT_TRUE(hatchlet::ErrorCopyPath("run.err", path));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(path.Bytes()), path.Length()),
              "Y:\\run.err");
    hatchlet::ProgramDir = "";
    EXPECT_TRUE(hatchlet::ErrorCopyPath("run.err", path));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(path.Bytes()), path.Length()), "\\run.err");
    std::string long_name(254, 'e');
    hatchlet::ProgramDir = "Y:\\";
    EXPECT_FALSE(hatchlet::ErrorCopyPath(long_name.c_str(), path));  // "Y:\" and 254 bytes
    hatchlet::ProgramDir = saved;
  }

 private:
  static size_t& clock_calls() {
    static size_t calls = 0;
    return calls;
  }
  static std::vector<standin::LocalTime>& clock_script() {
    static std::vector<standin::LocalTime> script;
    return script;
  }

  std::map<std::string, hatchlet::PackedFileTime> series_dates_;
  bool restarted_ = false;
  standin::HostStart saved_{};
  std::vector<std::string> args_;
  std::vector<std::string> env_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

}  // namespace standin_test
