// Run-time failures provoked in the real program: the report on the console, the entry in the
// error-copy file in the program's directory, and the exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <regex>
#include <string>

#include "harness.h"

namespace e2e {
namespace {

const char kErrorCopy[] = "bin/_error!_.zq$";

// A regular expression matching `text` literally but for its markers: <ADDR> is a failure
// address, <STAMP> a time stamp, <ANY> anything.
std::string Pattern(const std::string& text) {
  // Special characters are escaped first and markers replaced afterwards, so the brackets and
  // stars the markers bring in stay live. The markers themselves survive the escaping because <
  // and > are not special. The file name _error!_.zq$ becomes _error!_\.zq\$.
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  std::string p = std::regex_replace(text, special, R"(\$&)");
  auto replace = [&p](const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement is never scanned again.
    for (size_t i = p.find(from); i != std::string::npos; i = p.find(from, i + to.size())) {
      p.replace(i, from.size(), to);
    }
  };
  replace("<ADDR>", "[0-9A-F]{8}");
  // Only the shape is checked, as in "05 Mar 24 13:07:59"; an hour of 29 would match too.
  replace("<STAMP>", "[0-3][0-9] [A-Z][a-z]{2} [0-9]{2} [0-2][0-9]:[0-5][0-9]:[0-5][0-9]");
  // A plain dot would stop at line ends, while this class also takes in CR and LF.
  replace("<ANY>", "[\\s\\S]*");
  return p;
}

// Each test gets a new fixture object and so a new sandbox, which means that no error copy or flag
// is carried over from one test to the next. A skip in SetUp keeps the test body from running.
class FailureReportTest : public testing::Test {
 protected:
  void SetUp() override {
    if (CurrentProfile().name != "host") GTEST_SKIP() << "resource limits are the host's";
    if (CurrentProfile().wrapped) GTEST_SKIP() << "faults must reach the program, not a wrapper";
  }

  // A config whose INCLUDE chain is `depth` files deep.
  void WriteIncludeChain(int depth) {
    // File i includes file i+1, and the last one names a file that is not written: at depth 3000,
    // 2999.cfg asks for chain/3000.cfg. The failure under test therefore has to strike before the
    // chain runs out.
    for (int i = 0; i < depth; ++i) {
      box_.Write("chain/" + std::to_string(i) + ".cfg",
                 "include chain/" + std::to_string(i + 1) + ".cfg\r\n");
    }
    box_.Write("a.cfg", "include chain/0.cfg\r\n");
  }

  // A due job whose processor is the given shell command, run by the program's own shell.
  void WriteJob(const std::string& runstring, const std::string& flag = "{D}a.flg") {
    // Expand works on the joined lines, so markers in the caller's run string and flag are filled
    // in as well, such as {D}open/a.flg.
    box_.Write("a.cfg",
               box_.Expand(Lines({"fileecho NEWFILES", "filename {D}a.zip", "description Daily",
                                  "runstring " + runstring, "flagname " + flag, "when daily"})));
  }

  // The screen report after the given progress lines, with an error copy that worked.
  std::string Report(const std::string& before, int code, const std::string& class_line) {
    char number[8];
    snprintf(number, sizeof number, "%03d", code);
    // Expand fills in the real paths but leaves <ADDR> alone. Pattern has to come after it, so
    // that dots in the paths are escaped along with the rest.
    return box_.Expand("{BANNER}\r\n" + before + "Error number " + number + " at <ADDR>\r\n" +
                       class_line +
                       "\r\n\r\nError info was also copied into file {P}_error!_.zq$\r\n");
  }

  static void ExpectMatches(const std::string& text, const std::string& pattern) {
    // regex_match needs the whole text to fit, so a stray line before or after the report fails
    // the test unless the pattern has <ANY> there.
    EXPECT_TRUE(std::regex_match(text, std::regex(Pattern(pattern)))) << "output:\n" << text;
  }

  Sandbox box_;
};

TEST_F(FailureReportTest, StackOverflowIsReportedAndAppendedToTheErrorCopy) {
  if (!CurrentProfile().native) GTEST_SKIP() << "the limit must apply to the program alone";
  WriteIncludeChain(3000);
  box_.Write(kErrorCopy, "an earlier entry\r\n");
  RunOptions options;
  options.args = {"a.cfg"};
  // The 64 levels that are read take about 220 KiB of stack; this is less.
  options.limits.stack_bytes = 128 * 1024;
  RunResult r = box_.Run(options);

  EXPECT_EQ(r.exit_code, 202);
  ExpectMatches(r.out,
                Report("  parsing config a.cfg\r\n", 202, "CRITICAL ERROR: Stack overflow error."));
  // The new entry follows the earlier one: time stamp, location, class, closing line.
  ExpectMatches(box_.Read(kErrorCopy),
                "an earlier entry\r\n"
                "----- <STAMP> -----\r\n"
                "Error number 202 at <ADDR>\r\n"
                "CRITICAL ERROR: Stack overflow error.\r\n"
                "-----\r\n");
}

TEST_F(FailureReportTest, ErrorCopyEndOfFileMarkerIsCutBeforeAppending) {
  // $PPID in the job's shell is the process that started it, so the signal goes to the program
  // while it waits for its processor.
  WriteJob("kill -FPE $PPID");
  // The length of 7 is five bytes for "old" with its CR LF and two 0x1A bytes. Both markers must
  // be gone afterwards, with the new entry starting right behind the line end.
  box_.Write(kErrorCopy, std::string("old\r\n\x1A\x1A", 7));
  RunResult r = box_.Run({"a.cfg"});
  EXPECT_EQ(r.exit_code, 200);
  ExpectMatches(box_.Read(kErrorCopy),
                "old\r\n----- <STAMP> -----\r\nError number 200 at <ADDR>\r\n"
                "CRITICAL ERROR: Division by zero.\r\n-----\r\n");
}

TEST_F(FailureReportTest, SignalsMapToTheirCodesAndNoFlagIsCreated) {
  struct Row {
    const char* signal;
    int code;
    const char* class_line;
  };
  const Row rows[] = {
      {"SEGV", 216, "CRITICAL ERROR: General Protection fault."},
      {"BUS", 216, "CRITICAL ERROR: General Protection fault."},
      {"FPE", 200, "CRITICAL ERROR: Division by zero."},
      {"ABRT", 204, "CRITICAL ERROR: Invalid pointer operation."},
  };
  for (const Row& row : rows) {
    // Each row has its own sandbox, since an error copy left by the row before would satisfy the
    // check for its existence. WriteJob and Report work on box_, so the config and the expected
    // text are built here.
    Sandbox box;
    box.Write("a.cfg",
              box.Expand(Lines({"fileecho NEWFILES", "filename {D}a.zip", "description Daily",
                                std::string("runstring kill -") + row.signal + " $PPID",
                                "flagname {D}a.flg", "when daily"})));
    RunResult r = box.Run({"a.cfg"});
    EXPECT_EQ(r.exit_code, row.code) << row.signal;
    // The lone CR at the end belongs to the progress output: the report starts straight after it,
    // with no line feed between them.
    std::string before =
        "  parsing config a.cfg\r\n  sending file " + box.Expand("{D}") + "a.zip\r\n\r";
    char number[8];
    snprintf(number, sizeof number, "%03d", row.code);
    ExpectMatches(r.out, box.Expand("{BANNER}\r\n" + before + "Error number " + number +
                                    " at <ADDR>\r\n" + row.class_line + "\r\n\r\n" +
                                    "Error info was also copied into file {P}_error!_.zq$\r\n"));
    // The signal arrives while the processor runs, so the job never counts as sent and must leave
    // no flag that would mark it so.
    EXPECT_FALSE(box.Exists("a.flg")) << row.signal;
    EXPECT_TRUE(box.Exists(kErrorCopy)) << row.signal;
  }
}

TEST_F(FailureReportTest, HeapExhaustionIsAHeapOverflow) {
  if (!CurrentProfile().native) GTEST_SKIP() << "the limit must apply to the program alone";
  // A file with an include holds the rest of its bytes in memory while the include is read.
  std::string rest;
  while (rest.size() < 12 * 1024 * 1024)
    rest += "; a comment line of some length to fill it up\r\n";
  box_.Write("a.cfg", "include b.cfg\r\n" + rest);
  RunOptions options;
  options.args = {"a.cfg"};
  options.limits.data_bytes = 6 * 1024 * 1024;
  RunResult r = box_.Run(options);
  EXPECT_EQ(r.exit_code, 203);
  ExpectMatches(r.out,
                Report("  parsing config a.cfg\r\n", 203, "CRITICAL ERROR: Heap overflow error."));
}

TEST_F(FailureReportTest, ErrorCopyThatCannotBeCreatedIsAWarning) {
  WriteJob("kill -SEGV $PPID");
  box_.MakeDir(kErrorCopy);  // a directory in the way stops even root
  RunResult r = box_.Run({"a.cfg"});
  EXPECT_EQ(r.exit_code, 216);
  // Report does not fit this case: the warning comes between the location and the class line, and
  // the closing line about the copy is absent.
  ExpectMatches(r.out, box_.Expand("{BANNER}\r\n  parsing config a.cfg\r\n  sending file {D}a.zip"
                                   "\r\n\rError number 216 at <ADDR>\r\n"
                                   "Warning: Unable to create file {P}_error!_.zq$\r\n"
                                   "CRITICAL ERROR: General Protection fault.\r\n"));
}

TEST_F(FailureReportTest, UnwritableProgramDirectoryIsAWarning) {
  RunOptions options;
  options.args = {"a.cfg"};
  options.unprivileged = true;
  // The flag file can be made in a directory of the run's user; the error copy not.
  box_.MakeDir("own");
  GiveToUnprivilegedUser(box_.HostPath("own"), options);
  WriteJob("kill -SEGV $PPID", "{D}own/a.flg");
  chmod(box_.HostPath("").c_str(), 0755);
  chmod(box_.HostPath("bin").c_str(), 0555);
  RunResult r = box_.Run(options);
  EXPECT_EQ(r.exit_code, 216);
  ExpectMatches(r.out, box_.Expand("<ANY>Error number 216 at <ADDR>\r\n"
                                   "Warning: Unable to create file {P}_error!_.zq$\r\n"
                                   "CRITICAL ERROR: General Protection fault.\r\n"));
}

TEST_F(FailureReportTest, ErrorCopyIsNeverWrittenThroughASymlink) {
  WriteJob("kill -SEGV $PPID");
  box_.Write("victim", "precious");
  // The targets are relative to bin, so they lead to the sandbox's root. Following the first link
  // would alter an existing file, and following the second would create a new one; both are
  // checked below.
  for (const char* target : {"../victim", "../absent"}) {
    SCOPED_TRACE(target);
    // The link of the first round has to go, or symlink would fail with EEXIST. In that first
    // round there is nothing to remove, and the result is ignored.
    std::remove(box_.HostPath(kErrorCopy).c_str());
    ASSERT_EQ(symlink(target, box_.HostPath(kErrorCopy).c_str()), 0);
    RunResult r = box_.Run({"a.cfg"});
    EXPECT_EQ(r.exit_code, 216);
    ExpectMatches(r.out, box_.Expand("<ANY>Error number 216 at <ADDR>\r\n"
                                     "Warning: Unable to create file {P}_error!_.zq$\r\n"
                                     "CRITICAL ERROR: General Protection fault.\r\n"));
    EXPECT_EQ(box_.Read("victim"), "precious");
    EXPECT_FALSE(box_.Exists("absent"));
  }
}

TEST_F(FailureReportTest, FailedWritesWarnOncePerGroup) {
  if (!CurrentProfile().native) GTEST_SKIP() << "the limit must apply to the program alone";
  WriteJob("kill -SEGV $PPID");
  // An error copy beyond the file-size limit: it opens, and every write to it fails.
  box_.Write(kErrorCopy, std::string(4096, 'x'));
  RunOptions options;
  options.args = {"a.cfg"};
  // The limit concerns regular files, so the report still gets through the output pipe. An append
  // would start at offset 4096, already past 1024.
  options.limits.file_size = 1024;
  RunResult r = box_.Run(options);
  EXPECT_EQ(r.exit_code, 216);
  // One warning follows the location line and one the class line, however many writes failed
  // before each.
  ExpectMatches(r.out, box_.Expand("<ANY>\rError number 216 at <ADDR>\r\n"
                                   "Warning: Unable to write into file {P}_error!_.zq$\r\n"
                                   "CRITICAL ERROR: General Protection fault.\r\n"
                                   "Warning: Unable to write into file {P}_error!_.zq$\r\n"
                                   "\r\nError info was also copied into file {P}_error!_.zq$\r\n"));
  EXPECT_EQ(box_.Read(kErrorCopy), std::string(4096, 'x'));
}

TEST_F(FailureReportTest, OrdinaryEndsLeaveNoErrorCopy) {
  WriteJob("exit 3");
  RunResult fatal = box_.Run({"a.cfg"});
  EXPECT_EQ(fatal.exit_code, 255);
  // The type is spelled out because bare braces would fit both overloads of Run.
  RunResult usage = box_.Run(std::vector<std::string>{});
  EXPECT_EQ(usage.exit_code, 254);
  // One check at the end covers both runs, as they share the sandbox.
  EXPECT_FALSE(box_.Exists(kErrorCopy));
}

// The W32 build puts the error copy in the root of the program's drive.
// The include chain that once overflowed the stack (4,000 deep) is a located stop: no crash, and
// the error copy at the root of the program's drive is left as it was.
TEST(W32FailureReportTest, IncludeChainThatOverflowedTheStackIsALocatedStop) {
  if (CurrentProfile().name != "w32") GTEST_SKIP() << "only w32";
  Sandbox box;
  box.MapDrive('s');
  for (int i = 0; i < 4000; ++i) {
    box.Write("chain/" + std::to_string(i) + ".cfg",
              "include chain/" + std::to_string(i + 1) + ".cfg\r\n");
  }
  box.Write("a.cfg", "include chain/0.cfg\r\n");
  box.Write("_error!_.zq$", "an earlier entry\r\n");
  RunResult r = box.Run({"a.cfg"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out,
            box.Expand("{BANNER}\r\n  parsing config a.cfg\r\n"
                       "Fatal: S:\\CHAIN\\63.CFG(1): includes are nested too deeply\r\n\r\n"));
  EXPECT_EQ(box.Read("_error!_.zq$"), "an earlier entry\r\n");
}

}  // namespace
}  // namespace e2e
