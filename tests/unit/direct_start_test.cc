// A plain command started directly must give the processor what /bin/sh -c would have given it.
// Random plain commands, from a fixed seed, run both ways under random search paths, current
// directories, PWD values and environments; the processor (processor_recorder) writes down what
// it saw, and the records, the lines on standard error and the exit codes the run acts on must
// be the same. Only what is meant to differ may: started directly, the processor leads its own
// process group and dies with its parent, and no shell reports its death by a signal; through
// the shell, the shell does.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/linux_internal.h"
#include "platform/platform.h"
#include "platform/rules/plain_command.h"
#include "scratch_dir.h"
#include "test_text.h"

extern char** environ;

namespace hatchlet {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kSeed = 20270105;
constexpr int kCases = 400;

// What one run gave.
struct Outcome {
  std::string record;  // the processor's record without the lines meant to differ
  std::string group;   // "group N", "pid N", "parent N" and "death signal N"
  std::string errors;  // standard error
  int32_t exit_code = 0;
  int32_t status = 0;
};

// The lines of the record that tell how the processor stands to its parent.
std::string TakeLine(std::string& record, const std::string& start) {
  size_t at = record.find("\n" + start);
  if (at == std::string::npos) return "";
  size_t end = record.find('\n', at + 1);
  std::string line = record.substr(at + 1 + start.size(), end - at - 1 - start.size());
  record.erase(at, end - at);
  return line;
}

class DirectStartTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* d : {"bin1", "bin2", "work", "work/sub", "bin1/adir", "bin1/onlydir",
                          "bin2/mixed", "bin2/sub"}) {
      MakeDir(d);
    }
    ASSERT_EQ(symlink("work", "link"), 0);
    ASSERT_EQ(symlink("loop", "bin1/loop"), 0);
    for (const char* program : {"bin1/rec", "bin2/later", "bin2/adir", "work/here"}) {
      fs::copy_file(HATCHLET_PROCESSOR_RECORDER, program);
      chmod(program, 0755);
    }
    for (const char* text : {"bin1/later", "bin1/noexec", "bin1/mixed"}) Put(text, "text\n");
    // No "#!": the system cannot execute it, and the shell runs it.
    Put("bin1/script",
        std::string("exec ") + HATCHLET_PROCESSOR_RECORDER + " from-script \"$0\" \"$@\"\n");
    chmod("bin1/script", 0755);
    // A program of another system: a NUL byte in its first line, which no shell runs.
    Put("bin1/foreign", std::string("\x7F"
                                    "ELF\x01\x01\0\0echo not a script\n",
                                    26));
    chmod("bin1/foreign", 0755);
    // A NUL byte only after the first line: still a script to dash, which runs it with /bin/sh.
    Put("bin1/latenul", std::string("exec ") + HATCHLET_PROCESSOR_RECORDER +
                            " from-latenul \"$0\" \"$@\"\n" + std::string("\0data\n", 6));
    chmod("bin1/latenul", 0755);
    Put("bin2/sub/deep", "");
  }

  // Runs the command one way, with the environment and current directory set for it.
  Outcome RunOneWay(const std::string& command, const ProcessorValues& job, ProcessorStart how) {
    std::remove(Record().c_str());
    int errors = open(Errors().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int saved = dup(STDERR_FILENO);
    dup2(errors, STDERR_FILENO);
    close(errors);
    ProcessorEnd end = lnx::RunProcessor(Short(command), job, how);
    dup2(saved, STDERR_FILENO);
    close(saved);
    Outcome outcome;
    outcome.exit_code = end.exit_code;
    outcome.status = end.start_error.system;
    outcome.record = Exists(Record()) ? "\n" + Get(Record()) : "<not started>";
    for (const char* line : {"group ", "pid ", "parent ", "death signal "}) {
      std::string value = TakeLine(outcome.record, line);
      outcome.group += line + value + ";";
      // A shell sets PPID to the process that started it: this program, or the shell before it
      // when that shell runs a script and the processor is started by the script.
      if (std::string(line) != "parent ") continue;
      for (const std::string& pid : {std::to_string(getpid()), value}) {
        std::string ppid = "env [PPID=" + pid + "]";
        size_t at = outcome.record.find(ppid);
        if (at != std::string::npos) outcome.record.replace(at, ppid.size(), "env [PPID=shell's]");
      }
    }
    outcome.errors = Get(Errors());
    return outcome;
  }

  std::string Record() const { return dir_ + "/record"; }
  std::string Errors() const { return dir_ + "/errors"; }
};

// Puts an environment and a current directory in place for one case, and back afterwards.
class CaseSetting {
 public:
  CaseSetting(const std::vector<std::string>& entries, const std::string& directory)
      : entries_(entries), saved_(environ) {
    for (std::string& entry : entries_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
    environ = pointers_.data();
    changed_ = chdir(directory.c_str()) == 0;
  }
  ~CaseSetting() { environ = saved_; }
  bool changed() const { return changed_; }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
  char** saved_;
  bool changed_ = false;
};

class CaseMaker {
 public:
  explicit CaseMaker(const std::string& dir) : dir_(dir), random_(kSeed) {
    for (int c = 1; c < 256; ++c) {
      if (c != ' ' && c != '\t' && !IsShellSpecialByte(static_cast<uint8_t>(c))) {
        word_bytes_.push_back(static_cast<char>(c));
      }
    }
  }

  std::string FirstWord() {
    const std::string kWords[] = {"rec",
                                  "later",
                                  "adir",
                                  "onlydir",
                                  "noexec",
                                  "mixed",
                                  "script",
                                  "foreign",
                                  "latenul",
                                  "here",
                                  "nosuch",
                                  "./here",
                                  "bin1/rec",
                                  "../bin1/rec",
                                  dir_ + "/bin1/rec",
                                  dir_ + "/bin1/script",
                                  dir_ + "/bin1/latenul",
                                  dir_ + "/bin1/noexec",
                                  dir_ + "/bin1/rec/x",
                                  dir_ + "/bin1/loop",
                                  dir_ + "/bin1/adir",
                                  dir_ + "/work/here",
                                  "sub/deep",
                                  RandomWord()};
    return Pick(kWords);
  }

  std::string Command() {
    std::string command = Blanks(0) + FirstWord();
    int args = Below(7);
    for (int i = 0; i < args; ++i) {
      std::string word = i == 0 && Below(8) == 0 ? "terminate" : RandomWord();
      std::string next = command + Blanks(1) + word;
      if (next.size() > ShortStr::kCapacity) break;
      command = next;
    }
    std::string end = command + Blanks(0);
    return end.size() <= ShortStr::kCapacity ? end : command;
  }

  // The PATH entries of the environment, none for an unset PATH; the shell reads the last.
  std::vector<std::string> Path() {
    std::string b1 = dir_ + "/bin1", b2 = dir_ + "/bin2";
    const std::vector<std::vector<std::string>> kPaths = {
        {},
        {"PATH=" + b1 + ":" + b2},
        {"PATH=" + b1 + "::" + b2},
        {"PATH=:" + b2},
        {"PATH=" + b2},
        {"PATH="},
        {"PATH=/nonexistent:" + b1},
        {"PATH=" + b1 + "/noexec:" + b2 + ":" + b1},
        {"PATH=/nowhere", "PATH=" + b1 + ":" + b2},
        {"PATH=" + std::string(5000, 'd') + ":" + b2},
    };
    return Pick(kPaths);
  }

  // The current directory and the PWD entries for it.
  std::pair<std::string, std::vector<std::string>> Place() {
    const std::string kDirectories[] = {dir_, dir_ + "/work", dir_ + "/work/sub", dir_ + "/link"};
    std::string directory = Pick(kDirectories);
    if (Below(12) == 0) {
      // A current directory that is gone: the shell cannot tell its path.
      directory = dir_ + "/gone" + std::to_string(gone_++);
      fs::create_directory(directory);
    }
    const std::vector<std::vector<std::string>> kPwds = {
        {},
        {"PWD=" + directory},
        {"PWD=" + dir_ + "/link"},
        {"PWD=" + dir_ + "/work"},
        {"PWD=" + dir_ + "/work/"},
        {"PWD=" + dir_ + "/./work"},
        {"PWD=work"},
        {"PWD=/nonexistent"},
        {"PWD=" + dir_ + "/bin1"},
        {"PWD=" + dir_ + "/bin1", "PWD=" + directory},
    };
    return {directory, Pick(kPwds)};
  }

  // Entries that dash takes as they are, changes, or leaves out.
  std::vector<std::string> Extras() {
    const std::vector<std::vector<std::string>> kExtras = {
        {"HOME=/home/fido", "LANG=C"},
        {"A-B=1", "1X=2", "NOEQ", "=y"},
        {"IFS=x"},
        {"OPTIND=7"},
        {"PPID=1"},
        {"DUP=1", "DUP=2"},
        {"LINENO=5", "_=x", "PS1=zz", "ENV=/x"},
        {"HIGH\xE4=1", "VAL=\xE4\x01x", "EMPTY="},
        {"OLDPWD=" + dir_}};
    std::vector<std::string> extras;
    for (const auto& group : kExtras) {
      if (Below(3) == 0) extras.insert(extras.end(), group.begin(), group.end());
    }
    return extras;
  }

  ProcessorValues Job() {
    const char* const kTexts[] = {"", "NEWFILES", "Daily list of new files", "a\xE4 b", "x=y"};
    const char* const kNames[] = {"HATCHLET_FILEECHO", "HATCHLET_FILENAME", "HATCHLET_DESCRIPTION"};
    ProcessorValues job;
    for (const char* name : kNames) job.variables[job.count++] = {name, Pick(kTexts)};
    return job;
  }

 private:
  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  template <typename T, size_t N>
  T Pick(const T (&choices)[N]) {
    return choices[Below(static_cast<int>(N))];
  }
  template <typename T>
  T Pick(const std::vector<T>& choices) {
    return choices[static_cast<size_t>(Below(static_cast<int>(choices.size())))];
  }
  std::string Blanks(int at_least) {
    std::string blanks;
    int n = at_least + Below(3);
    for (int i = 0; i < n; ++i) blanks += Below(2) == 0 ? ' ' : '\t';
    return blanks;
  }
  std::string RandomWord() {
    std::string word;
    int n = 1 + Below(12);
    for (int i = 0; i < n; ++i)
      word += word_bytes_[static_cast<size_t>(Below(static_cast<int>(word_bytes_.size())))];
    return word;
  }

  std::string dir_;
  std::mt19937 random_;
  std::vector<char> word_bytes_;
  int gone_ = 0;
};

TEST_F(DirectStartTest, TheProcessorSeesWhatTheShellWouldHaveGivenIt) {
  CaseMaker maker(dir_);
  int started = 0;
  std::set<int32_t> exit_codes;
  for (int n = 0; n < kCases; ++n) {
    std::string command = maker.Command();
    ProcessorValues job = maker.Job();
    auto [directory, pwd] = maker.Place();
    std::vector<std::string> entries = {"HATCHLET_TEST_RECORD=" + Record()};
    for (const auto& part : {maker.Extras(), maker.Path(), pwd}) {
      entries.insert(entries.end(), part.begin(), part.end());
    }
    std::ostringstream shown;
    shown << "case " << n << ": " << testing::PrintToString(command) << " in " << directory;
    for (const std::string& entry : entries) shown << "\n  " << testing::PrintToString(entry);
    SCOPED_TRACE(shown.str());

    Outcome direct, shell;
    {
      CaseSetting setting(entries, directory);
      ASSERT_TRUE(setting.changed());
      if (directory.find("/gone") != std::string::npos) rmdir(directory.c_str());
      EXPECT_EQ(HowProcessorStarts(Short(command)), ProcessorStart::kDirect);
      direct = RunOneWay(command, job, ProcessorStart::kDirect);
      shell = RunOneWay(command, job, ProcessorStart::kInterpreter);
    }
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    EXPECT_EQ(direct.status, 0);
    EXPECT_EQ(shell.status, 0);
    EXPECT_EQ(direct.record, shell.record);
    // The shell reports a child that a signal ended; started directly, nobody does.
    size_t report = shell.errors.rfind("Terminated\n");
    if (shell.exit_code == 128 + SIGTERM && report != std::string::npos) shell.errors.erase(report);
    EXPECT_EQ(direct.errors, shell.errors);
    EXPECT_EQ(direct.exit_code, shell.exit_code);
    exit_codes.insert(direct.exit_code);
    if (direct.record != "<not started>") {
      ++started;
      // Its own group's leader, this program's child, killed should this program die.
      std::string pid = direct.group.substr(direct.group.find("pid ") + 4);
      pid = pid.substr(0, pid.find(';'));
      EXPECT_EQ(direct.group, "group " + pid + ";pid " + pid + ";parent " +
                                  std::to_string(getpid()) + ";death signal 9;");
      EXPECT_EQ(shell.group.find("group " + std::to_string(getpgrp()) + ";"), std::string::npos);
    }
    if (HasFailure()) break;
  }
  // The cases reach the processor, its end by a signal, and the shell's failures of both kinds.
  EXPECT_GT(started, kCases / 4);
  for (int32_t code : {0, 126, 127, 128 + SIGTERM}) EXPECT_EQ(exit_codes.count(code), 1u) << code;
}

}  // namespace
}  // namespace hatchlet
