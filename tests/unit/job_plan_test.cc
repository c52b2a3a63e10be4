// The plan of one job, made from a reading, a moment and a look at the flag file, in every build:
// the order of the run's steps, the texts a run prints, the values the next config starts from,
// the flag dates that count as sent, and the day that a catch-up run makes up.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/driver.h"
#include "test_text.h"

namespace hatchlet {
namespace {

// A flag name with a directory in every build: "\" separates in all of them.
const char kFlag[] = "flags\\a.flg";

class FixedLooker : public FlagLooker {
 public:
  explicit FixedLooker(FlagLook look) : look_(look) {}
  FlagLook Look(const ShortStr&, const ShortStr&) override {
    ++looks;
    return look_;
  }
  int looks = 0;

 private:
  FlagLook look_;
};

// 2027-01-06, a Wednesday, at noon.
ClockMoment Wednesday() { return ClockMoment{{2027, 1, 6, 12, 0, 0}, 3}; }

PackedFileTime DaysFromWednesday(int32_t days, int32_t hour = 12) {
  DateParts d = AddDays({2027, 1, 6, 0, 0, 0}, days);
  d.hour = hour;
  return PackFileTime(d);
}

JobReading Reading(const std::string& when) {
  JobReading r;
  r.values = {"NEWFILES", "files\\a.zip", "Daily", "post @FileName@ @FileEcho@", kFlag};
  r.when = Short(when);
  r.origins[kValueWhen] = {true, "A.CFG(6)"};
  r.schedule = ReadSchedule(r.when);
  r.due = ScheduleNames(r.schedule, 6, 3);
  return r;
}

struct PlanCase {
  std::string name;
  std::string when = "daily";
  PackedFileTime flag_date = kMissingFile;
  EmptyFileVerdict verdict = EmptyFileVerdict::kCanBeMade;
  FlagPlace place = FlagPlace::kUsable;  // the first look's
  bool judged = false;
  bool held_by_run = false;
  bool held_by_reader = false;
  bool no_locks = false;
  bool in_use = false;
  bool catch_up = false;
  std::string runstring;  // empty: the reading's
  JobOutcome outcome;
  JobStep step = JobStep::kReading;  // for a stop
  std::string text;  // the stop's fatal text, the skip line or the warning ({FULL}: full path)
  bool due = true;
  bool dated_ahead = false;
  bool made_for_lock = false;
  bool no_lock_warning = false;
  std::string missed;  // the day caught up
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

std::vector<PlanCase> Cases() {
  const std::string sent = "  a.zip had been already sent today";
  return {
      {.name = "due_and_never_sent_is_sent", .outcome = JobOutcome::kSend},
      {.name = "dated_yesterday_is_sent",
       .flag_date = DaysFromWednesday(-1, 23),
       .outcome = JobOutcome::kSend},
      {.name = "dated_today_is_sent_already",
       .flag_date = DaysFromWednesday(0, 0),
       .outcome = JobOutcome::kSentAlready,
       .text = sent},
      // Another run sent it after midnight.
      {.name = "dated_tomorrow_is_sent_already",
       .flag_date = DaysFromWednesday(1, 0),
       .outcome = JobOutcome::kSentAlready,
       .text = sent},
      // The clock was set back: such a flag must not hold the job back until its date comes.
      {.name = "dated_two_days_ahead_does_not_count",
       .flag_date = DaysFromWednesday(2),
       .outcome = JobOutcome::kSend,
       .dated_ahead = true},
      {.name = "dated_a_year_ahead_does_not_count",
       .flag_date = DaysFromWednesday(365),
       .outcome = JobOutcome::kSend,
       .dated_ahead = true},
      {.name = "made_for_a_lock_is_never_sent",
       .flag_date = PackFileTime({1980, 1, 1, 0, 0, 0}),
       .outcome = JobOutcome::kSend,
       .made_for_lock = true},
      {.name = "not_due_is_skipped",
       .when = "weekly Mon",
       .outcome = JobOutcome::kNotDue,
       .due = false},
      {.name = "flag_that_cannot_be_made_stops",
       .verdict = EmptyFileVerdict::kNotAFile,
       .judged = true,
       .outcome = JobOutcome::kStop,
       .step = JobStep::kFlagFile,
       .text = std::string("Unable to create file ") + kFlag},
      // A flag that another user could have planted or dated never reads as sent: the place is
      // judged before the sent-today test, in a run (not judged) and in the check alike.
      {.name = "flag_another_user_could_plant_stops_before_the_sent_today_test",
       .flag_date = DaysFromWednesday(0),
       .place = FlagPlace::kDirectoryOpenToAll,
       .outcome = JobOutcome::kStop,
       .step = JobStep::kFlagPlace,
       .text = std::string("Unable to create file ") + kFlag},
      {.name = "entry_that_is_no_flag_stops_before_the_sent_today_test",
       .flag_date = DaysFromWednesday(1),
       .place = FlagPlace::kNotAFile,
       .judged = true,
       .outcome = JobOutcome::kStop,
       .step = JobStep::kFlagPlace,
       .text = std::string("Unable to create file ") + kFlag},
      // A day that catch-up makes due meets the same judgement.
      {.name = "caught_up_job_meets_the_judgement_of_its_flag_place",
       .when = "weekly Mon",
       .flag_date = DaysFromWednesday(-4),
       .place = FlagPlace::kDirectoryOfAnotherUser,
       .catch_up = true,
       .outcome = JobOutcome::kStop,
       .step = JobStep::kFlagPlace,
       .text = std::string("Unable to create file ") + kFlag,
       .missed = "2027-01-04"},
      // The sent-today test comes before the flag file is made for the lock.
      {.name = "sent_already_wins_over_a_flag_that_cannot_be_made",
       .flag_date = DaysFromWednesday(0),
       .verdict = EmptyFileVerdict::kFileNotWritable,
       .judged = true,
       .outcome = JobOutcome::kSentAlready,
       .text = sent},
      {.name = "held_by_another_run_is_skipped",
       .judged = true,
       .held_by_run = true,
       .outcome = JobOutcome::kHeldElsewhere,
       .text = "  a.zip is being sent by another run"},
      // Never sent without the lock: a reader's lock holds it back, loudly.
      {.name = "read_lock_leaves_the_job",
       .judged = true,
       .held_by_reader = true,
       .outcome = JobOutcome::kLeft,
       .step = JobStep::kFlagFile,
       .text = std::string("{FULL}") + kLeftForReader},
      {.name = "flag_in_use_by_another_program_leaves_the_job",
       .judged = true,
       .in_use = true,
       .outcome = JobOutcome::kLeft,
       .step = JobStep::kFlagFile,
       .text = std::string("{FULL}") + kLeftInUse},
      {.name = "read_lock_on_a_flag_dated_today_is_sent_already",
       .flag_date = DaysFromWednesday(0),
       .judged = true,
       .held_by_reader = true,
       .outcome = JobOutcome::kSentAlready,
       .text = sent},
      {.name = "no_locks_sends_with_a_warning",
       .judged = true,
       .no_locks = true,
       .outcome = JobOutcome::kSend,
       .no_lock_warning = true},
      // The flag file comes before the macros.
      {.name = "flag_file_before_a_command_too_long",
       .verdict = EmptyFileVerdict::kNoDirectory,
       .judged = true,
       .runstring = std::string(200, 'x') + " @FileName@ @FileName@ @FileName@",
       .outcome = JobOutcome::kStop,
       .step = JobStep::kFlagFile,
       .text = std::string("Unable to create file ") + kFlag},
      {.name = "command_too_long_stops",
       .runstring =
           std::string(200, 'x') + " @FileName@ @FileName@ @FileName@ @FileName@ @FileName@",
       .outcome = JobOutcome::kStop,
       .step = JobStep::kCommand,
       .text = "runstring is too long after macro expansion"},
      // Weekly Monday, checked on Wednesday: Monday was missed when the flag is older.
      {.name = "catch_up_sends_a_missed_weekly_day",
       .when = "weekly Mon",
       .flag_date = DaysFromWednesday(-4),
       .catch_up = true,
       .outcome = JobOutcome::kSend,
       .missed = "2027-01-04"},
      {.name = "catch_up_finds_nothing_missed_after_the_last_send",
       .when = "weekly Mon",
       .flag_date = DaysFromWednesday(-2),
       .catch_up = true,
       .outcome = JobOutcome::kNotDue,
       .due = false},
      {.name = "catch_up_sends_a_missed_monthly_day",
       .when = "monthly 31",
       .flag_date = DaysFromWednesday(-40),
       .catch_up = true,
       .outcome = JobOutcome::kSend,
       .missed = "2026-12-31"},
      {.name = "catch_up_never_sends_a_job_never_sent",
       .when = "weekly Mon",
       .catch_up = true,
       .outcome = JobOutcome::kNotDue,
       .due = false},
      {.name = "catch_up_never_sends_for_a_flag_made_for_a_lock",
       .when = "weekly Mon",
       .flag_date = PackFileTime({1980, 1, 1, 0, 0, 0}),
       .catch_up = true,
       .outcome = JobOutcome::kNotDue,
       .due = false,
       .made_for_lock = true},
      {.name = "without_catch_up_a_missed_day_stays_missed",
       .when = "weekly Mon",
       .flag_date = DaysFromWednesday(-4),
       .outcome = JobOutcome::kNotDue,
       .due = false},
  };
}

class JobPlanTest : public testing::TestWithParam<PlanCase> {};

TEST_P(JobPlanTest, Plan) {
  const PlanCase& c = GetParam();
  JobReading reading = Reading(c.when);
  if (!c.runstring.empty()) reading.values.runstring = Short(c.runstring);
  FlagLook look;
  look.date = c.flag_date;
  look.judged = c.judged;
  look.verdict = c.verdict;
  look.place = c.place;
  look.held_by_run = c.held_by_run;
  look.held_by_reader = c.held_by_reader;
  look.no_locks = c.no_locks;
  look.in_use = c.in_use;
  FixedLooker looker(look);
  RunOptions options;
  options.catch_up = c.catch_up;
  JobPlan plan = PlanJob(reading, Wednesday(), options, looker);

  EXPECT_EQ(plan.outcome, c.outcome);
  EXPECT_EQ(plan.due, c.due);
  if (c.outcome == JobOutcome::kStop || c.outcome == JobOutcome::kLeft) {
    EXPECT_EQ(plan.step, c.step);
  }
  std::string text = c.text;
  if (text.rfind("{FULL}", 0) == 0) text.replace(0, 6, Str(plan.flag_full_path));
  EXPECT_EQ(Str(plan.text), text);
  EXPECT_EQ(plan.flag_dated_ahead, c.dated_ahead);
  EXPECT_EQ(plan.flag_made_for_lock, c.made_for_lock);
  EXPECT_EQ(plan.no_lock_warning, c.no_lock_warning);
  EXPECT_EQ(plan.caught_up, !c.missed.empty());
  if (!c.missed.empty()) {
    EXPECT_EQ(Str(IsoDateText(plan.missed_day)), c.missed);
  }
  // What the next config starts from: the command expanded and the flag completed once sent.
  if (c.outcome == JobOutcome::kSend) {
    EXPECT_EQ(Str(plan.after.runstring), "post files\\a.zip NEWFILES");
    EXPECT_EQ(Str(plan.command), "post files\\a.zip NEWFILES");
  } else {
    EXPECT_EQ(Str(plan.after.runstring), Str(reading.values.runstring));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, JobPlanTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<PlanCase>& info) {
                           return info.param.name;
                         });

// Planned again under the lock, a caught-up job keeps the catch-up decision of the first look:
// holding the flag tells no date where it could not be held, and the job meets the same
// judgement as one due by its schedule.
TEST(JobPlanCatchUpTest, ThePlanUnderTheLockKeepsTheFirstLooksDecision) {
  JobReading reading = Reading("weekly Mon");
  RunOptions options;
  options.catch_up = true;
  FlagLook old;
  old.date = DaysFromWednesday(-4);
  FixedLooker first_looker(old);
  const JobPlan first = PlanJob(reading, Wednesday(), options, first_looker);
  ASSERT_EQ(first.outcome, JobOutcome::kSend);
  ASSERT_TRUE(first.caught_up);
  struct Case {
    const char* name;
    FlagLook held;
    JobOutcome outcome;
  };
  FlagLook by_run, not_a_file, by_reader, sent_meanwhile, held_now;
  by_run.judged = not_a_file.judged = by_reader.judged = sent_meanwhile.judged = true;
  held_now.judged = true;
  by_run.held_by_run = true;
  not_a_file.verdict = EmptyFileVerdict::kNotAFile;
  by_reader.held_by_reader = true;
  sent_meanwhile.date = DaysFromWednesday(0);
  held_now.date = old.date;
  const Case kCases[] = {
      {"held by another run", by_run, JobOutcome::kHeldElsewhere},
      {"not a file", not_a_file, JobOutcome::kStop},
      {"a reader's lock", by_reader, JobOutcome::kLeft},
      {"sent by another run meanwhile", sent_meanwhile, JobOutcome::kSentAlready},
      {"held", held_now, JobOutcome::kSend},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FixedLooker looker(c.held);
    JobPlan plan = PlanJob(reading, Wednesday(), options, looker, &first);
    EXPECT_EQ(plan.outcome, c.outcome);
    EXPECT_TRUE(plan.due);
    EXPECT_TRUE(plan.caught_up);
    EXPECT_EQ(Str(IsoDateText(plan.missed_day)), "2027-01-04");
  }
}

// The order of the first steps: a reading that stopped, then the five values, which a job that
// is not due lacks as much as one that is.
TEST(JobPlanOrderTest, ReadingStopThenMissingValuesThenTheFlag) {
  FixedLooker looker(FlagLook{});
  JobReading stopped = Reading("daily");
  stopped.stopped = true;
  stopped.stop = "A.CFG(6): wrong value of keyword \"When\"";
  JobPlan plan = PlanJob(stopped, Wednesday(), {}, looker);
  EXPECT_EQ(plan.outcome, JobOutcome::kStop);
  EXPECT_EQ(plan.step, JobStep::kReading);
  EXPECT_EQ(Str(plan.text), Str(stopped.stop));

  for (bool due : {true, false}) {
    JobReading missing = Reading(due ? "daily" : "weekly Mon");
    missing.values.description = ShortStr();
    plan = PlanJob(missing, Wednesday(), {}, looker);
    EXPECT_EQ(plan.outcome, JobOutcome::kStop);
    EXPECT_EQ(plan.step, JobStep::kValues);
    EXPECT_EQ(Str(plan.text), "description not defined");
    EXPECT_EQ(plan.due, due);  // a run prints "nothing to send today" first when it is not
  }
  EXPECT_EQ(looker.looks, 0);
}

// A run spends no file test on a job that is not due; a check looks at every flag.
TEST(JobPlanOrderTest, TheFlagOfAJobNotDueIsLookedAtOnlyWhenAsked) {
  class CheckingLooker : public FixedLooker {
   public:
    CheckingLooker() : FixedLooker(FlagLook{}) {}
    bool LooksAtJobsNotDue() const override { return true; }
  };
  JobReading reading = Reading("weekly Mon");
  FixedLooker run_looker(FlagLook{});
  PlanJob(reading, Wednesday(), {}, run_looker);
  EXPECT_EQ(run_looker.looks, 0);
  CheckingLooker check_looker;
  JobPlan plan = PlanJob(reading, Wednesday(), {}, check_looker);
  EXPECT_EQ(check_looker.looks, 1);
  EXPECT_EQ(plan.outcome, JobOutcome::kNotDue);
  // Not due, so the record keeps the flag name as written.
  EXPECT_EQ(Str(plan.after.flagname), kFlag);
}

TEST(JobRulesTest, FlagDatesThatCountAsSent) {
  const DateParts day{2027, 1, 6, 0, 0, 0};
  struct Case {
    int32_t days;
    int32_t hour;
    bool counts;
    bool ahead;
  };
  for (const Case& c : std::vector<Case>{{-1, 23, false, false},
                                         {0, 0, true, false},
                                         {0, 23, true, false},
                                         {1, 23, true, false},
                                         {2, 0, false, true},
                                         {-365, 12, false, false}}) {
    SCOPED_TRACE(c.days);
    EXPECT_EQ(CountsAsSent(DaysFromWednesday(c.days, c.hour), day), c.counts);
    EXPECT_EQ(DatedAhead(DaysFromWednesday(c.days, c.hour), day), c.ahead);
  }
  EXPECT_FALSE(CountsAsSent(kMissingFile, day));
  EXPECT_FALSE(DatedAhead(kMissingFile, day));
}

}  // namespace
}  // namespace hatchlet
