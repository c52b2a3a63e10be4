// A weekly series over real weeks: a job with "newest nodelist.*" and "sendif changed", run on
// the Mondays to come (put there by libfaketime) and checked by hatchlet-check for the same
// days, posts each new nodelist once, on the first run of its day, and never an unchanged one
// again; the check says so beforehand, week by week.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fake_time.h"
#include "harness.h"

namespace e2e {
namespace {

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Local noon `days` after the first Monday at least two weeks from today, and its date.
time_t Noon(int days, int hour = 12) {
  time_t now = time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  int to_monday = (8 - t.tm_wday) % 7;
  t.tm_mday += 14 + to_monday + days;
  t.tm_hour = hour;
  t.tm_min = 0;
  t.tm_sec = 0;
  t.tm_isdst = -1;
  return mktime(&t);
}

std::string Iso(time_t when) {
  struct tm t {};
  localtime_r(&when, &t);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d", &t);
  return text;
}

class SeriesTest : public testing::Test {
 protected:
  void SetUp() override {
    if (CurrentProfile().name != "host") GTEST_SKIP() << "the host build, put on a date";
    if (CurrentProfile().wrapped) GTEST_SKIP() << "a wrapped run cannot be put on a date";
    FindFakeTime(library_);
    if (library_.empty()) return;
    run_ = box_.PlaceProgram(HATCHLET_DYNAMIC_EXE);
    check_ = box_.PlaceProgram(HATCHLET_CHECK_EXE);
    box_.MakeDir("files");
    box_.MakeDir("flags");
    box_.Write("post.sh", "echo \"$1\" >> '" + box_.HostPath("posts.log") + "'\n");
    box_.Write("nodelist.cfg",
               Lines({"fileecho NODELIST", "newest " + box_.HostPath("files/nodelist.*"),
                      "description \"Weekly nodelist\"",
                      "runstring sh " + box_.HostPath("post.sh") + " \"$HATCHLET_FILENAME\"",
                      "flagname " + box_.HostPath("flags/nodelist.flg"), "when weekly Mon",
                      "sendif changed"}));
  }

  // A nodelist that arrived (was modified) at that moment.
  void Arrive(const std::string& name, time_t when) {
    box_.Write("files/" + name, "nodelist");
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, box_.HostPath("files/" + name).c_str(), times, 0), 0);
  }

  // A run at that local moment, with the options given before the config.
  RunResult RunAt(time_t when, std::vector<std::string> args = {}) {
    char moment[32];
    struct tm t {};
    localtime_r(&when, &t);
    std::strftime(moment, sizeof moment, "%Y-%m-%d %H:%M:%S", &t);
    RunOptions options;
    options.program = run_;
    options.env = FakeTimeEnv(library_, moment);
    options.args = std::move(args);
    options.args.push_back("nodelist.cfg");
    return box_.Run(options);
  }

  std::string CheckAt(time_t when) {
    RunOptions options;
    options.program = check_;
    options.args = {"--date=" + Iso(when), "nodelist.cfg"};
    return box_.Run(options).out;
  }

  int Posts() { return Count(box_.Read("posts.log"), "\n"); }

  Sandbox box_;
  std::string library_, run_, check_;
};

TEST_F(SeriesTest, EachNewNodelistIsPostedOnceAndAnUnchangedOneNever) {
  const std::string unchanged = " has not changed since it was last sent";
  Arrive("nodelist.355", Noon(-3));

  // Week 1: never sent, so the newest is new.
  std::string check = CheckAt(Noon(0));
  EXPECT_NE(check.find("  sendif       changed: the file is newer than the last send: yes"),
            std::string::npos)
      << check;
  EXPECT_NE(check.find("nodelist.355 (the newest of 1)"), std::string::npos) << check;
  EXPECT_NE(check.find("  a run would  send: "), std::string::npos) << check;
  // The days after it depend on the file as it will be then: the list and the calendar say so.
  RunOptions views;
  views.program = check_;
  views.args = {"--date=" + Iso(Noon(0)), "--list", "--calendar=2", "nodelist.cfg"};
  std::string shown = box_.Run(views).out;
  EXPECT_NE(shown.find(Iso(Noon(7)) + " (Mon)?  send"), std::string::npos) << shown;
  EXPECT_EQ(Count(shown, " A?"), 1) << shown;  // the next Monday; the checked day is decided
  EXPECT_NE(shown.find("]A "), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r\n  ?  only if the job's file is there"), std::string::npos) << shown;
  RunResult ran = RunAt(Noon(0));
  EXPECT_EQ(ran.exit_code, 0) << ran.out;
  EXPECT_NE(ran.out.find("  sending file " + box_.HostPath("files/nodelist.355")),
            std::string::npos)
      << ran.out;
  EXPECT_EQ(box_.Read("posts.log"), box_.HostPath("files/nodelist.355") + "\n");
  // The day's later runs: sent today.
  ran = RunAt(Noon(0, 18));
  EXPECT_NE(ran.out.find("  nodelist.* had been already sent today"), std::string::npos) << ran.out;

  // Week 2: nothing new. The check predicts the skip, the run skips, quietly under -q.
  check = CheckAt(Noon(7));
  EXPECT_NE(check.find("  sendif       changed: the file is newer than the last send: no"),
            std::string::npos)
      << check;
  EXPECT_NE(check.find("  a run would  skip: \"nodelist.355" + unchanged + "\""), std::string::npos)
      << check;
  ran = RunAt(Noon(7));
  EXPECT_EQ(ran.exit_code, 0) << ran.out;
  EXPECT_NE(ran.out.find("  nodelist.355" + unchanged + "\r\n\r\n"), std::string::npos) << ran.out;
  ran = RunAt(Noon(7, 13), {"-q"});
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.exit_code, 0);
  EXPECT_EQ(Posts(), 1);

  // Week 3: a new nodelist came on Wednesday; it is posted once.
  Arrive("nodelist.362", Noon(9, 9));
  check = CheckAt(Noon(14));
  EXPECT_NE(check.find("nodelist.362 (the newest of 2)"), std::string::npos) << check;
  EXPECT_NE(check.find("  a run would  send: "), std::string::npos) << check;
  ran = RunAt(Noon(14));
  EXPECT_NE(ran.out.find("  sending file " + box_.HostPath("files/nodelist.362")),
            std::string::npos)
      << ran.out;
  ran = RunAt(Noon(14, 20));
  EXPECT_EQ(Posts(), 2);

  // Weeks 4 and 5: nothing new, nothing posted; the days between are not due.
  for (int day : {15, 21, 28}) {
    ran = RunAt(Noon(day));
    EXPECT_EQ(ran.exit_code, 0) << ran.out;
    EXPECT_EQ(ran.out.find("sending file"), std::string::npos) << ran.out;
  }
  EXPECT_NE(CheckAt(Noon(28)).find("skip: \"nodelist.362" + unchanged), std::string::npos);
  EXPECT_EQ(box_.Read("posts.log"), box_.HostPath("files/nodelist.355") + "\n" +
                                        box_.HostPath("files/nodelist.362") + "\n");
}

// A missed Monday made up by --catch-up on Tuesday honours the file too: a new one is posted,
// an unchanged one is not.
TEST_F(SeriesTest, CatchUpPostsANewNodelistAndNotAnUnchangedOne) {
  Arrive("nodelist.355", Noon(-3));
  ASSERT_EQ(RunAt(Noon(0)).exit_code, 0);  // posted on Monday of week 1
  for (int week : {1, 2}) {
    SCOPED_TRACE(week);
    if (week == 2) Arrive("nodelist.362", Noon(9, 9));
    // The Monday was missed; Tuesday's run catches it up.
    time_t tuesday = Noon(7 * week + 1);
    RunOptions check;
    check.program = check_;
    check.args = {"--date=" + Iso(tuesday), "--catch-up", "nodelist.cfg"};
    std::string predicted = box_.Run(check).out;
    RunResult ran = RunAt(tuesday, {"--catch-up"});
    EXPECT_EQ(ran.exit_code, 0) << ran.out;
    if (week == 1) {
      EXPECT_NE(ran.out.find("  nodelist.355 has not changed since it was last sent"),
                std::string::npos)
          << ran.out;
      EXPECT_NE(predicted.find("skip: \"nodelist.355 has not changed"), std::string::npos)
          << predicted;
    } else {
      EXPECT_NE(ran.out.find("  sending file " + box_.HostPath("files/nodelist.362")),
                std::string::npos)
          << ran.out;
      EXPECT_NE(predicted.find("send, caught up: "), std::string::npos) << predicted;
    }
  }
  EXPECT_EQ(Posts(), 2);
}

}  // namespace
}  // namespace e2e
