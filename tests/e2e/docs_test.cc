// Every example in README.md and hatchlet(1), run as a sysop would run it: job configs are written
// and checked (and must be the shipped examples where they name one), console transcripts are
// run and compared, crontab lines are run as cron runs them and Task Scheduler lines under wine,
// and the build and install commands are the ones the project's own scripts run. The paths of a
// real node (/var/spool/fido, /var/log/fido, /usr/bin, ~) stand for directories of a sandbox.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "host_runs.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kSource = HATCHLET_SOURCE_DIR;

struct Block {
  std::string kind;  // the info string's first word
  std::string file;  // file=NAME
  bool ci = false;   // a build or install command of the project's scripts
  std::string text;
  std::string where;  // FILE:LINE, for failures
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string WithoutCr(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
  return s;
}

void ReplaceEvery(std::string& s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) {
    s.replace(p, from.size(), to);
  }
}

// The text as a regular expression that matches it literally.
std::string RegexQuoted(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// A manual page's text as its reader sees it, for the escapes its examples use.
std::string Unroffed(std::string line) {
  ReplaceEvery(line, "\\e", "\\");
  ReplaceEvery(line, "\\-", "-");
  ReplaceEvery(line, "\\(dq", "\"");
  ReplaceEvery(line, "\\(aq", "'");
  ReplaceEvery(line, "@PROJECT_VERSION@", HATCHLET_VERSION);
  return line;
}

// A crontab line as cron reads it: five time fields, then the command up to the first "%" that
// no backslash escapes, "\%" standing for "%"; what follows that "%" is the command's standard
// input, where each further unescaped "%" ends a line.
struct CronEntry {
  std::string command;
  std::string input;
};

CronEntry ParseCrontabLine(const std::string& line) {
  std::istringstream fields(line);
  std::string skip;
  for (int i = 0; i < 5; ++i) fields >> skip;
  std::string rest;
  std::getline(fields, rest);
  rest.erase(0, rest.find_first_not_of(" \t"));
  CronEntry entry;
  std::string* out = &entry.command;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == '%') {
      *out += '%';
      ++i;
    } else if (rest[i] != '%') {
      *out += rest[i];
    } else if (out == &entry.command) {
      out = &entry.input;
    } else {
      *out += '\n';
    }
  }
  return entry;
}

// The job lines of a crontab: neither comments nor empty.
std::vector<std::string> CrontabLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] != '#') lines.push_back(line);
  }
  return lines;
}

std::vector<Block> MarkdownBlocks(const std::string& name) {
  std::vector<Block> blocks;
  std::istringstream in(ReadFile(kSource + "/" + name));
  std::string line;
  int number = 0;
  Block* open = nullptr;
  while (std::getline(in, line)) {
    ++number;
    if (line.rfind("```", 0) != 0) {
      if (open != nullptr) open->text += line + "\n";
      continue;
    }
    if (open != nullptr) {
      open = nullptr;
      continue;
    }
    Block b;
    b.where = name + ":" + std::to_string(number);
    std::istringstream words(line.substr(3));
    words >> b.kind;
    for (std::string w; words >> w;) {
      if (w == "ci") b.ci = true;
      if (w.rfind("file=", 0) == 0) b.file = w.substr(5);
    }
    blocks.push_back(b);
    open = &blocks.back();
  }
  return blocks;
}

// The .EX ... .EE blocks of a manual page, as the reader of the host build's page sees them:
// the paragraphs of the W32 build's page alone (between '.\" {W32' and '.\" }') left out.
std::vector<Block> ManBlocks(const std::string& name) {
  std::vector<Block> blocks;
  std::istringstream in(ReadFile(kSource + "/" + name));
  std::string line;
  int number = 0;
  bool open = false;
  bool other_build = false;
  while (std::getline(in, line)) {
    ++number;
    if (line == ".\\\" {W32") {
      other_build = true;
    } else if (line == ".\\\" }") {
      other_build = false;
    } else if (other_build || line == ".\\\" {LNX") {
      continue;
    } else if (line == ".EX") {
      blocks.push_back({"", "", false, "", name + ":" + std::to_string(number)});
      open = true;
    } else if (line == ".EE") {
      open = false;
    } else if (open) {
      blocks.back().text += Unroffed(line) + "\n";
    }
  }
  return blocks;
}

struct Command {
  int exit_code = -1;
  std::string out;  // standard output and error
};

// A node of the sandbox's own: the paths the documents use mapped into it, and a shell session
// whose current directory carries from one console block to the next.
class DocsTest : public testing::Test {
 protected:
  void SetUp() override {
    if (CurrentProfile().name != "host") GTEST_SKIP() << "the documents describe the host build";
    // The sandbox's bin/ holds the program already; hatchlet-check goes beside it.
    // Nothing else: the log directory of the crontab lines, say, is made only as the text says.
    for (const char* dir : {"home", "share"}) box_.MakeDir(dir);
    fs::copy_file(HATCHLET_CHECK_EXE, box_.HostPath("bin/hatchlet-check"));
    CopyExamples("share/examples");
    // The node of the scheduling examples: the example jobs as its jobs/.
    CopyExamples("fido");
    box_.MakeDir("fido/jobs");
    const std::pair<const char*, const char*> jobs[] = {
        {"daily.cfg", "nodelist.cfg"}, {"weekly.cfg", "digest.cfg"}, {"monthly.cfg", "stats.cfg"}};
    for (const auto& [from, to] : jobs) {
      box_.Write(std::string("fido/jobs/") + to, box_.Read(std::string("fido/") + from));
    }
    cwd_ = box_.HostPath("home");
  }

  // The shipped examples as the package installs them, without what a run left there.
  void CopyExamples(const std::string& to) {
    fs::copy(kSource + "/examples", box_.HostPath(to), fs::copy_options::recursive);
    std::error_code ec;
    for (auto& entry : fs::directory_iterator(box_.HostPath(to + "/flags"))) {
      if (entry.path().extension() == ".flg") fs::remove(entry.path(), ec);
    }
    fs::remove(box_.HostPath(to + "/sent.log"), ec);
  }

  std::string Mapped(std::string text) const {
    ReplaceEvery(text, "/usr/share/doc/hatchlet/examples", box_.HostPath("share/examples"));
    ReplaceEvery(text, "/usr/bin/", box_.HostPath("bin/"));
    ReplaceEvery(text, "/var/spool/fido", box_.HostPath("fido"));
    ReplaceEvery(text, "/var/log/fido", box_.HostPath("log"));
    ReplaceEvery(text, "~/", box_.HostPath("home/"));
    return text;
  }

  // Runs a command line with sh in the session's directory, which it may change.
  Command Shell(const std::string& line) {
    std::string script = "cd '" + cwd_ + "' || exit 99\n" + line +
                         "\nstatus=$?\nprintf '\\n@@%s' \"$(pwd)\"\nexit $status\n";
    std::string path = box_.HostPath("session.sh");
    box_.Write("session.sh", script);
    std::string env =
        "HOME='" + box_.HostPath("home") + "' PATH='" + box_.HostPath("bin") + ":/usr/bin:/bin' ";
    FILE* p = popen((env + "sh '" + path + "' 2>&1").c_str(), "r");
    Command c;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) c.out.append(buf, n);
    int status = pclose(p);
    c.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    size_t mark = c.out.rfind("\n@@");
    if (mark != std::string::npos) {
      cwd_ = c.out.substr(mark + 3);
      c.out.erase(mark);
    }
    return c;
  }

  // "$ command" lines and the output each must print, compared without CR bytes.
  void RunConsole(const Block& b) {
    std::istringstream in(b.text);
    std::string line, command, expected;
    bool have = false;
    auto finish = [&] {
      if (!have) return;
      Command c = Shell(Mapped(command));
      EXPECT_EQ(WithoutCr(c.out), expected) << b.where << ": $ " << command;
      EXPECT_EQ(c.exit_code, 0) << b.where << ": $ " << command;
    };
    while (std::getline(in, line)) {
      if (line.rfind("$ ", 0) == 0) {
        finish();
        command = line.substr(2);
        expected.clear();
        have = true;
      } else {
        expected += line + "\n";
      }
    }
    finish();
  }

  // A job config: written where the session is, the shipped example when it names one, and
  // checked, unless another config includes it: nothing in it would stop a run.
  void RunConfig(const Block& b, const std::string& included) {
    fs::path shipped = fs::path(kSource) / "examples" / b.file;
    if (fs::exists(shipped)) {
      EXPECT_EQ(WithoutCr(ReadFile(shipped.string())), b.text) << b.where << " is not " << shipped;
    }
    fs::create_directories((fs::path(cwd_) / b.file).parent_path());
    std::ofstream(fs::path(cwd_) / b.file, std::ios::binary) << Mapped(b.text);
    if (IsIncluded(b.file, included)) return;
    Command c = Shell("hatchlet-check " + b.file);
    EXPECT_LE(c.exit_code, 1) << b.where << ":\n" << c.out;
  }

  // Whether any of the configs includes the file.
  static bool IsIncluded(const std::string& file, const std::string& configs) {
    return std::regex_search(configs, std::regex("(^|\n)include +" + file + "\n"));
  }

  // A command run as cron runs it: "/bin/sh -c" in the home directory with cron's small
  // environment and the entry's input; what it writes to standard output and error is what cron
  // mails.
  Command Cron(const CronEntry& entry) {
    box_.Write("cron-input", entry.input);
    const std::string input = box_.HostPath("cron-input");
    const std::string home = box_.HostPath("home");
    const passwd* user = getpwuid(getuid());
    const std::string env[] = {"HOME=" + home,
                               "LOGNAME=" + (user ? user->pw_name : std::to_string(getuid())),
                               "SHELL=/bin/sh", "PATH=/usr/bin:/bin"};
    const char* envp[] = {env[0].c_str(), env[1].c_str(), env[2].c_str(), env[3].c_str(), nullptr};
    const char* argv[] = {"sh", "-c", entry.command.c_str(), nullptr};
    int out[2];
    if (pipe(out) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
      int in = open(input.c_str(), O_RDONLY);
      if (in < 0 || dup2(in, 0) < 0 || dup2(out[1], 1) < 0 || dup2(out[1], 2) < 0 ||
          chdir(home.c_str()) != 0) {
        _exit(126);
      }
      close(in);
      close(out[0]);
      close(out[1]);
      execve("/bin/sh", const_cast<char**>(argv), const_cast<char**>(envp));
      _exit(127);
    }
    close(out[1]);
    if (pid < 0) {
      close(out[0]);
      return {};
    }
    Command c;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) c.out.append(buf, n);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    c.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return c;
  }

  // A crontab line, run as cron would run it in the sandbox's node, with the log that `log`
  // names when the line writes one. A directory it writes into must be one that the document
  // (`doc`) says to make, since the package makes none for logs; it is made only then. A run
  // that sends mails what it sent, a run without events mails nothing; a config error leaves
  // the line with hatchlet's exit code and mails a word at every run until it is mended.
  void RunCrontab(const std::string& line, const std::string& where, const std::string& doc,
                  const std::string& log) {
    SCOPED_TRACE(where + ": " + line);
    CronEntry entry = ParseCrontabLine(line);
    const std::regex redirection(R"(>>?\s*(/[^\s;&|)]+))");
    for (std::sregex_iterator it(entry.command.begin(), entry.command.end(), redirection), end;
         it != end; ++it) {
      std::string dir = fs::path((*it)[1].str()).parent_path().string();
      if (dir == "/dev") continue;
      std::string sandboxed = Mapped(dir);
      ASSERT_EQ(sandboxed.rfind(box_.HostPath(""), 0), 0u)
          << "writes into " << dir << ", which is no directory of a node this test knows";
      std::error_code ec;
      fs::remove_all(sandboxed, ec);
      bool said = std::regex_search(
          doc, std::regex("(mkdir|install -d)[^\n]* " + RegexQuoted(dir) + "/?(?![\\w.-])"));
      EXPECT_TRUE(said) << "writes into " << dir
                        << ", which the package does not make and the text does not say to make";
      if (said) fs::create_directories(sandboxed);
    }
    entry.command = Mapped(entry.command);

    const bool logged = entry.command.find(">>") != std::string::npos;
    Command c = Cron(entry);
    EXPECT_EQ(c.exit_code, 0) << c.out;
    if (logged) {
      EXPECT_NE(box_.Read(log).find("[memory leak = 0]"), std::string::npos) << box_.Read(log);
    } else {
      EXPECT_NE(c.out.find("  parsing config jobs/nodelist.cfg"), std::string::npos)
          << "cron would not mail what was sent:\n"
          << c.out;
    }
    c = Cron(entry);
    EXPECT_EQ(c.exit_code, 0) << c.out;
    EXPECT_EQ(c.out, "") << "cron would mail this after every run";

    const std::string job = "fido/jobs/nodelist.cfg";
    const std::string config = box_.Read(job);
    box_.Write(job, config + "when sometimes\r\n");
    for (int run = 1; run <= 2; ++run) {
      c = Cron(entry);
      EXPECT_EQ(c.exit_code, 255) << "hatchlet's exit code is lost:\n" << c.out;
      EXPECT_NE(c.out, "") << "cron would mail nothing about a failed run";
      EXPECT_NE((logged ? box_.Read(log) : c.out).find("Fatal: "), std::string::npos) << c.out;
    }
    box_.Write(job, config);
    // A config that stops (the digest, before the file list) holds up no later job: -k.
    const std::string digest = "fido/jobs/digest.cfg";
    const std::string digest_config = box_.Read(digest);
    box_.Write(digest, digest_config + "when sometimes\r\n");
    fs::remove(box_.HostPath("fido/flags/daily.flg"));
    c = Cron(entry);
    box_.Write(digest, digest_config);
    EXPECT_EQ(c.exit_code, 255) << c.out;
    EXPECT_NE(c.out.find("creating flag flags/daily.flg"), std::string::npos)
        << "a failed config held up the jobs after it:\n"
        << c.out;
  }

  // Every command line of the block, without its comment, is one the scripts run: none of them
  // assumes sudo.
  void CheckCiCommands(const Block& b) {
    std::string scripts;
    for (const char* s : {".ci/run", "tools/test-all.sh", "examples/run-examples.sh",
                          "tests/package/check_deb.sh"}) {
      scripts += ReadFile(kSource + "/" + s);
    }
    std::istringstream in(b.text);
    for (std::string line; std::getline(in, line);) {
      line = line.substr(0, line.find(" #"));
      while (!line.empty() && line.back() == ' ') line.pop_back();
      if (line.empty()) continue;
      EXPECT_NE(scripts.find(line), std::string::npos)
          << b.where << ": no script runs `" << line << "`";
    }
  }

  Sandbox box_;
  std::string cwd_;
};

TEST_F(DocsTest, EveryExampleOfTheReadmeRuns) {
  std::vector<Block> blocks = MarkdownBlocks("README.md");
  ASSERT_FALSE(blocks.empty());
  std::string configs;
  for (const Block& b : blocks) {
    if (b.kind == "cfg") configs += b.text;
  }
  for (const Block& b : blocks) {
    SCOPED_TRACE(b.where);
    if (b.kind == "sh" && b.ci) {
      CheckCiCommands(b);
    } else if (b.kind == "console") {
      RunConsole(b);
    } else if (b.kind == "cfg") {
      ASSERT_FALSE(b.file.empty()) << b.where << ": a config block names its file";
      RunConfig(b, configs);
    } else if (b.kind == "crontab") {
      const std::vector<std::string> shipped =
          CrontabLines(ReadFile(kSource + "/examples/crontab"));
      for (const std::string& line : CrontabLines(b.text)) {
        EXPECT_NE(std::find(shipped.begin(), shipped.end(), line), shipped.end())
            << b.where << ": not a line of examples/crontab:\n"
            << line;
        RunCrontab(line, b.where, ReadFile(kSource + "/README.md"), "log/hatchlet.log");
      }
    } else if (b.kind == "sh") {
      // A command of the node, run in it.
      std::string node = cwd_;
      cwd_ = box_.HostPath("fido");
      Command c = Shell(Mapped(b.text));
      EXPECT_LE(c.exit_code, 1) << b.where << ":\n" << c.out;
      cwd_ = node;
    } else if (b.kind == "synopsis") {
      Command c = Shell("hatchlet");
      EXPECT_NE(c.out.find(b.text.substr(0, b.text.size() - 1)), std::string::npos)
          << b.where << ":\n"
          << c.out;
    } else if (b.kind == "bat" || b.kind == "logrotate") {
      // Checked in tests of their own below.
    } else {
      ADD_FAILURE() << b.where << ": a block of unknown kind \"" << b.kind << "\"";
    }
  }
}

TEST_F(DocsTest, ShippedCrontabRunsAsCronRunsIt) {
  const std::string crontab = ReadFile(kSource + "/examples/crontab");
  const std::vector<std::string> lines = CrontabLines(crontab);
  EXPECT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    RunCrontab(line, "examples/crontab", crontab, "log/hatchlet.log");
  }
}

// The unit's ExecStart= as systemd starts it, in its WorkingDirectory=: the journal gets what
// cron would mail, so it holds what was sent, nothing on a run without events, and a word at
// every run while a config is broken.
TEST_F(DocsTest, ShippedServiceRunsAsSystemdRunsIt) {
  const std::string unit = ReadFile(kSource + "/examples/hatchlet.service");
  std::smatch dir, exec;
  ASSERT_TRUE(std::regex_search(unit, dir, std::regex("\nWorkingDirectory=([^\n]+)\n")));
  ASSERT_TRUE(std::regex_search(unit, exec, std::regex("\nExecStart=([^\n]+)\n")));
  RunCrontab("* * * * * cd " + dir[1].str() + " && " + exec[1].str(), "examples/hatchlet.service",
             unit, "log/hatchlet.log");
}

TEST_F(DocsTest, LogrotateExampleIsTheShippedOne) {
  for (const Block& b : MarkdownBlocks("README.md")) {
    if (b.kind != "logrotate") continue;
    EXPECT_EQ(WithoutCr(ReadFile(kSource + "/examples/" + b.file)), b.text) << b.where;
    if (system("command -v logrotate >/dev/null 2>&1") != 0) continue;
    box_.Write("log/hatchlet.log", "a line\n");
    box_.Write("logrotate.conf", Mapped(b.text));
    chmod(box_.HostPath("logrotate.conf").c_str(), 0644);
    Command c = Shell("logrotate --debug --state '" + box_.HostPath("state") + "' '" +
                      box_.HostPath("logrotate.conf") + "'");
    EXPECT_EQ(c.exit_code, 0) << b.where << ":\n" << c.out;
  }
}

TEST_F(DocsTest, TaskSchedulerLineRunsUnderWine) {
  const std::string exe = HATCHLET_DOCS_W32_EXE;
  if (exe.empty()) GTEST_SKIP() << "no W32 build to run it with";
  int seen = 0;
  std::vector<Block> blocks = MarkdownBlocks("README.md");
  for (const Block& b : ManBlocks("docs/hatchlet.1.in")) {
    if (b.text.rfind("schtasks", 0) == 0) blocks.push_back({"bat", "", false, b.text, b.where});
  }
  // The Windows manual, plain text: its line indented, on one line.
  std::istringstream w32(ReadFile(kSource + "/docs/hatchlet-w32.txt.in"));
  int number = 0;
  for (std::string line; std::getline(w32, line);) {
    ++number;
    size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line.compare(start, 9, "schtasks ") != 0) continue;
    blocks.push_back({"bat", "", false, line.substr(start) + "\n",
                      "docs/hatchlet-w32.txt.in:" + std::to_string(number)});
  }
  for (const Block& b : blocks) {
    if (b.kind != "bat") continue;
    ++seen;
    std::string text = b.text;
    ReplaceEvery(text, "\n    ", " ");
    std::smatch task;
    ASSERT_TRUE(std::regex_search(text, task, std::regex("/TR \"([^\"]*)\""))) << b.where;
    std::string command = task[1];
    std::string node = "Z:" + box_.HostPath("fido");
    ReplaceEvery(node, "/", "\\");
    ReplaceEvery(command, "C:\\fido", node);
    ASSERT_EQ(command.rfind("cmd /c ", 0), 0u) << b.where;
    fs::copy_file(exe, box_.HostPath("fido/hatchlet.exe"), fs::copy_options::overwrite_existing);
    // The node's processor must be one that Windows runs: every runstring, the shared one and
    // those of jobs with their own (the weekly digest, due on some days only), calls a cmd
    // script. Its output goes to NUL, so it writes its log itself, the redirection first.
    // Its error output, as a real processor's would, goes to the log with the run's.
    box_.Write("fido/post.cmd", "@>>sent.log echo %1\r\n@echo posted %1 1>&2\r\n");
    const std::string processor = "runstring post.cmd @FileName@";
    box_.Write("fido/common.inc", Lines({"fileecho EXAMPLE.FILES", processor}));
    for (const auto& entry : fs::directory_iterator(box_.HostPath("fido/jobs"))) {
      std::string job = "fido/jobs/" + entry.path().filename().string();
      box_.Write(job, std::regex_replace(box_.Read(job), std::regex("(^|\n)runstring[^\r\n]*"),
                                         "$1" + processor));
    }
    std::error_code ec;
    fs::remove(box_.HostPath("fido/hatchlet.log"), ec);
    // As the scheduler starts it: one process made from the line, in the system directory, and
    // nothing of this shell's directory. start hands its arguments on joined by blanks, so each
    // word goes as one argument and the command line is the line's own.
    std::string words, word;
    for (std::istringstream in(command); in >> word;) words += " '" + word + "'";
    Command c = Shell("WINEDEBUG=-all WINEPREFIX='" HATCHLET_DOCS_WINEPREFIX
                      "' wine start /wait /b /d 'C:\\windows\\system32'" +
                      words + " </dev/null");
    EXPECT_EQ(c.exit_code, 0) << b.where << ":\n" << c.out;
    EXPECT_NE(box_.Read("fido/hatchlet.log").find("Hatchlet [W32]"), std::string::npos)
        << b.where << ":\n"
        << c.out;
    // The first line sends, so its log holds the processor's error output too.
    if (seen == 1) {
      EXPECT_NE(box_.Read("fido/hatchlet.log").find("posted files/nodelist.txt"), std::string::npos)
          << b.where;
    }
  }
  EXPECT_GE(seen, 3);
  // The first line sent each job due today, through cmd; the later ones found them sent.
  std::string sent = box_.Read("fido/sent.log");
  EXPECT_EQ(Count(sent, "files/nodelist.txt"), 1) << sent;
  std::smatch when;
  std::string digest = box_.Read("fido/jobs/digest.cfg");
  ASSERT_TRUE(std::regex_search(digest, when, std::regex("\nwhen +weekly([^\r\n]*)")));
  bool digest_due = when[1].str().find(TodayWeekday()) != std::string::npos;
  EXPECT_EQ(Count(sent, "files/digest.zip"), digest_due ? 1 : 0) << sent;
}

// hatchlet-check(1): its configs written into the node, and each "$ command" run there, its
// output compared with the page's with the node's path as the page names it and runs of blanks
// taken as one (the columns follow the paths' lengths).
TEST_F(DocsTest, EveryExampleOfTheCheckManualPageRuns) {
  std::vector<Block> blocks = ManBlocks("docs/hatchlet-check.1.in");
  ASSERT_FALSE(blocks.empty());
  cwd_ = box_.HostPath("fido");
  const std::regex names_itself("^; ?(\\S+\\.cfg)");
  auto squeezed = [](std::string text) {
    std::string out;
    for (char c : WithoutCr(text)) {
      if (c == ' ' && !out.empty() && out.back() == ' ') continue;
      out += c;
    }
    return out;
  };
  int commands = 0;
  std::smatch m;
  for (const Block& b : blocks) {
    SCOPED_TRACE(b.where);
    if (std::regex_search(b.text, m, names_itself)) {
      box_.Write("fido/" + m[1].str(), b.text);
    } else if (b.text.rfind("$ ", 0) == 0) {
      size_t end = b.text.find('\n');
      Command c = Shell(Mapped(b.text.substr(2, end - 2)));
      std::string node = box_.HostPath("fido");
      std::string upper = node;
      for (char& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
      ReplaceEvery(c.out, node, "/var/spool/fido");
      ReplaceEvery(c.out, upper, "/VAR/SPOOL/FIDO");
      EXPECT_EQ(squeezed(c.out), squeezed(b.text.substr(end + 1))) << b.where;
      EXPECT_LE(c.exit_code, 1) << b.where;
      ++commands;
    } else {
      ADD_FAILURE() << b.where << ": an example that is neither a config nor a command";
    }
  }
  EXPECT_GE(commands, 2);
}

TEST_F(DocsTest, EveryExampleOfTheManualPageRuns) {
  std::vector<Block> blocks = ManBlocks("docs/hatchlet.1.in");
  ASSERT_FALSE(blocks.empty());
  box_.MakeDir("node");
  cwd_ = box_.HostPath("node");
  // Configs name themselves in their first line, relative to the node; all are written before
  // any is checked, since one includes another.
  const std::regex names_itself("^(;|//) ?(\\S+\\.(?:cfg|inc))");
  std::string configs;
  std::vector<Block> named;
  std::smatch m;
  for (const Block& b : blocks) {
    if (!std::regex_search(b.text, m, names_itself)) continue;
    named.push_back(b);
    named.back().file = m[2];
    configs += b.text;
  }
  for (const Block& b : named) {
    fs::create_directories((fs::path(cwd_) / b.file).parent_path());
    std::ofstream(fs::path(cwd_) / b.file, std::ios::binary) << Mapped(b.text);
  }
  for (const Block& b : blocks) {
    SCOPED_TRACE(b.where);
    const std::string& t = b.text;
    if (std::regex_search(t, m, names_itself)) {
      if (IsIncluded(m[2], configs)) continue;
      Command c = Shell("hatchlet-check " + m[2].str());
      EXPECT_LE(c.exit_code, 1) << b.where << ":\n" << c.out;
    } else if (t.rfind("description ", 0) == 0) {
      // One line of a config: the value the text says it gives.
      box_.Write("node/quoting.cfg", Lines({"fileecho E", "filename f", t.substr(0, t.size() - 1),
                                            "runstring true", "flagname q.flg", "when daily"}));
      Command c = Shell("hatchlet-check quoting.cfg");
      EXPECT_NE(c.out.find("List of \"new\" files"), std::string::npos) << b.where << ":\n"
                                                                        << c.out;
    } else if (t.rfind("*/15 ", 0) == 0) {
      // Written on one line: the page breaks it where a blank is.
      std::string line = t.substr(0, t.size() - 1);
      ReplaceEvery(line, "\\\n    ", " ");
      RunCrontab(line, b.where, Unroffed(ReadFile(kSource + "/docs/hatchlet.1.in")),
                 "log/hatchlet.log");
    } else if (t.rfind("schtasks ", 0) == 0) {
      // Run by TaskSchedulerLineRunsUnderWine.
    } else if (t.rfind("$ ", 0) == 0) {
      // A session in a fresh copy of the examples.
      std::string copy = "fresh-" + b.where.substr(b.where.rfind(':') + 1);
      CopyExamples(copy);
      cwd_ = box_.HostPath(copy);
      RunConsole(b);
      cwd_ = box_.HostPath("node");
    } else if (t.rfind("Hatchlet [LNX]", 0) == 0) {
      // What the daily example prints the first time, in a fresh copy of the examples.
      CopyExamples("fresh");
      cwd_ = box_.HostPath("fresh");
      Command c = Shell("hatchlet daily.cfg");
      EXPECT_EQ(WithoutCr(c.out), t) << b.where;
      cwd_ = box_.HostPath("node");
    } else if (t.rfind("Error number NNN", 0) == 0) {
      // The report of a crash: a processor that makes the run fault.
      box_.Write("node/crash.cfg",
                 Lines({"fileecho E", "filename f", "description d", "runstring kill -SEGV $PPID",
                        "flagname c.flg", "when daily"}));
      Command c = Shell("hatchlet crash.cfg");
      std::string pattern = RegexQuoted(t);
      ReplaceEvery(pattern, "NNN", "216");
      ReplaceEvery(pattern, "ADDRESS", "[0-9A-F]{8}");
      ReplaceEvery(pattern, "ERRORCOPY", ".*_error!_\\.zq\\$");
      EXPECT_TRUE(std::regex_search(WithoutCr(c.out), std::regex(pattern))) << b.where << ":\n"
                                                                            << c.out;
    } else {
      ADD_FAILURE() << b.where << ": an example this test does not know how to run:\n" << t;
    }
  }
}

}  // namespace
}  // namespace e2e
