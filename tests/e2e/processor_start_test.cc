// A plain runstring is started without /bin/sh, as the shell would start it: a script without
// "#!" is run by /bin/sh, and a processor that is not found or may not be executed fails the run
// with the shell's exit code and the shell's one line on standard error, while Hatchlet itself
// writes nothing there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "harness.h"
#include "host_runs.h"

namespace e2e {
namespace {

class ProcessorStartTest : public HostRunTest {
 protected:
  void WriteConfig(const std::string& runstring) {
    box_.Write("a.cfg", Lines({"fileecho NEWFILES", "filename " + box_.HostPath("a.zip"),
                               "description Daily", "runstring " + runstring,
                               "flagname " + box_.HostPath("a.flg"), "when daily"}));
  }

  std::string Sent() {
    return box_.Expand(
        Lines({"{BANNER}", "  parsing config a.cfg", "  sending file " + box_.HostPath("a.zip")}) +
        "\r");
  }
};

TEST_F(ProcessorStartTest, AProcessorThatCannotStartFailsAsThroughTheShell) {
  box_.Write("post.txt", "text\n");  // a processor without its execute bits
  box_.MakeDir("tools/post");        // along PATH, a directory of the processor's name
  struct Row {
    const char* name;
    std::string runstring;
    std::string error_line;
  };
  const Row rows[] = {
      {"not found", "no-such-processor @FileName@", "/bin/sh: 1: no-such-processor: not found\n"},
      {"not executable", box_.HostPath("post.txt") + " @FileName@",
       "/bin/sh: 1: " + box_.HostPath("post.txt") + ": Permission denied\n"},
      {"only a directory along PATH", "post @FileName@", "/bin/sh: 1: post: Permission denied\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteConfig(row.runstring);
    RunResult r = box_.Run({.args = {"a.cfg"},
                            .stderr_file = box_.HostPath("errors"),
                            .env = {"PATH=" + box_.HostPath("tools") + ":/usr/bin:/bin"}});
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.out, Sent() + Lines({"Fatal: fileecho processor returned non-zero exitcode", ""}));
    EXPECT_EQ(box_.Read("errors"), row.error_line);
    EXPECT_FALSE(box_.Exists("a.flg"));
  }
}

TEST_F(ProcessorStartTest, AScriptWithoutItsInterpreterLineIsRunByTheShell) {
  const std::string script = "printf '%s\\n' \"$0 $*\" >> " + box_.HostPath("proc.log") + "\n";
  box_.Write("post", script);
  box_.Write("tools/post", script);
  chmod(box_.HostPath("post").c_str(), 0755);
  chmod(box_.HostPath("tools/post").c_str(), 0755);
  struct Row {
    const char* name;
    std::string runstring;
    std::string logged;  // $0 is the path the script was found by
  };
  const Row rows[] = {
      {"named by its path", box_.HostPath("post") + " @FileName@  @FileEcho@",
       box_.HostPath("post")},
      {"found along PATH", "post\t@FileName@ @FileEcho@", box_.HostPath("tools/post")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::remove(box_.HostPath("a.flg").c_str());
    std::remove(box_.HostPath("proc.log").c_str());
    WriteConfig(row.runstring);
    RunResult r = box_.Run({.args = {"a.cfg"},
                            .stderr_file = box_.HostPath("errors"),
                            .env = {"PATH=" + box_.HostPath("tools") + ":/usr/bin:/bin"}});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(box_.Read("proc.log"), row.logged + " " + box_.HostPath("a.zip") + " NEWFILES\n");
    EXPECT_TRUE(box_.DatedToday("a.flg"));
    EXPECT_EQ(box_.Read("errors"), "");
  }
}

}  // namespace
}  // namespace e2e
