// The send days: a run on each day from the checked one on, each reading and planning every
// config in order with the run's own reader and PlanJob. A day's run starts from no values and
// carries each config's values to the next as a run does (a config that fails leaves the values
// it started from); a stop without keep-going ends that day's run. The flags are looked at as
// the check looks at them, with the dates the runs before have given them laid over: on the
// checked day its own look (locks and all), on the days after it the same files unheld, since
// a lock held now says nothing of a later day. A day whose date no flag file can serve has no
// run that reads a config.
#include "check/check.h"
#include "platform/platform.h"

namespace hatchlet {
namespace {

// The reader's warnings on the days' runs: the checked day's block shows them.
class UnheardNotes : public ReadingNotes {
 public:
  void Warn(const ShortStr&) override {}
};

bool SameValues(const JobValues& a, const JobValues& b) {
  for (int i = 0; i < kValueWhen; ++i) {
    ShortStr JobValues::*field = JobValueField(static_cast<JobValue>(i));
    if (!(a.*field == b.*field)) return false;
  }
  return true;
}

// Each config's readings, by the values it starts from: a config reads the same from the same
// values on every day, but for whether its last when line names the day.
class Readings {
 public:
  explicit Readings(const CheckOptions& options)
      : options_(options),
        entries_(options.config_count * kPerConfig),
        next_(options.config_count) {}

  const JobReading& Of(int position, const JobValues& carried, const ClockMoment& moment) {
    Entry* entries = &entries_[(position - 1) * kPerConfig];
    Entry* entry = nullptr;
    for (int i = 0; i < kPerConfig && entry == nullptr; ++i) {
      if (entries[i].used && SameValues(entries[i].carried, carried)) entry = &entries[i];
    }
    if (entry == nullptr) {
      uint8_t& next = next_[position - 1];
      entry = &entries[next];
      next = static_cast<uint8_t>((next + 1) % kPerConfig);
      UnheardNotes notes;
      int argument = options_.first_config + position - 1;
      entry->reading = ReadJob(Argument(argument), ArgumentFits(argument), carried, moment, notes);
      entry->carried = carried;
      entry->used = true;
    }
    // As the reader judges its last when line on the moment's day.
    JobReading& reading = entry->reading;
    reading.due = reading.when_read && !reading.stopped &&
                  ScheduleNames(reading.schedule, moment.local.day, moment.weekday);
    return reading;
  }

 private:
  static constexpr int kPerConfig = 3;  // a config started from more values is read anew
  struct Entry {
    bool used = false;
    JobValues carried;
    JobReading reading;
  };
  const CheckOptions& options_;
  GrowableArray<Entry> entries_;
  GrowableArray<uint8_t> next_;  // each config's entry to read into next
};

// The flags of the days' runs: the check's look at each file, with the dates that the sends of
// the runs so far have given it laid over.
class DaysLooker : public FlagLooker {
 public:
  DaysLooker(const ClockMoment& checked, int configs)
      : checked_(checked), today_(checked_), looks_(configs), dated_(kSlots) {
    for (int i = 0; i < kSlots; ++i) dated_[i] = kMissingFile;
  }

  void StartDay(int32_t day, const ClockMoment& moment) {
    day_ = day;
    moment_ = moment;
  }
  void SetPosition(int position) {
    position_ = position;
    today_.SetPosition(position);
  }
  FlagLook Look(const ShortStr& name, const ShortStr& full_path) override;
  // A run on the checked day spends its look on every job, as the check's block does; a later
  // day's run only on the jobs it may send.
  bool LooksAtJobsNotDue() const override { return day_ == 0; }
  // A job's file on a later day is what it will be then, which no look tells: the days a run
  // would send if the file is there (and new, for sendif changed) are marked as depending on it.
  PackedFileTime FileDateOf(const ShortStr& name) override {
    return day_ == 0 ? FileDate(name) : PackFileTime(moment_.local);
  }
  PackedFileTime ArrivalDateOf(const ShortStr& name) override {
    return day_ == 0 ? FileArrivalDate(name) : PackFileTime(moment_.local);
  }
  void MatchesOf(const ShortStr& mask, GrowableArray<FileMatch>& matches) override;
  // The job of the flag last looked at was sent, or marked sent, at the moment.
  void Dated(const ClockMoment& moment) {
    if (last_slot_ >= 0) dated_[last_slot_] = PackFileTime(moment.local);
  }

 private:
  static constexpr int kSlots = 2 * kMostConfigs;  // as many as the check's looker tells apart
  struct Looked {
    bool known = false;
    ShortStr name;
    FlagLook look;
    int slot = -1;
  };
  ClockMoment checked_;
  CheckFlagLooker today_;
  GrowableArray<Looked> looks_;  // each config's last look
  GrowableArray<PackedFileTime> dated_;
  int32_t day_ = 0;
  ClockMoment moment_{};
  int position_ = 1;
  int last_slot_ = -1;
};

FlagLook DaysLooker::Look(const ShortStr& name, const ShortStr& full_path) {
  // The files do not change while the check runs: a config that names the flag it named on the
  // day before finds it as it was, but for what the runs did to it.
  Looked& looked = looks_[position_ - 1];
  if (day_ == 0 || !looked.known || !(looked.name == name)) {
    looked.look = today_.Look(name, full_path);
    looked.slot = today_.LastSlot() < kSlots ? today_.LastSlot() : -1;
    looked.name = name;
    looked.known = true;
  }
  FlagLook look = looked.look;
  last_slot_ = looked.slot;
  bool dated = last_slot_ >= 0 && dated_[last_slot_] != kMissingFile;
  if (day_ > 0 || dated) {
    look.held_by_run = false;
    look.held_by_reader = false;
    look.in_use = false;
  }
  if (dated) {
    // Dated by a run before, through its lock: the file is there, and a flag file.
    look.date = dated_[last_slot_];
    look.verdict = EmptyFileVerdict::kCanBeMade;
    look.why = SystemError();
  }
  return look;
}

void DaysLooker::MatchesOf(const ShortStr& mask, GrowableArray<FileMatch>& matches) {
  FindFileMatches(mask, matches);
  if (day_ == 0) return;
  // Later days: the files there now, or one that comes, each new on that day.
  if (matches.Count() == 0) matches.Append(FileMatch{ShortStr("match"), kMissingFile});
  for (int i = 0; i < matches.Count(); ++i) matches[i].date = PackFileTime(moment_.local);
}

// Whether the interpreter can read the command, which a send starts; asked once per command.
class ReadableCommands {
 public:
  explicit ReadableCommands(int configs) : last_(configs) {}
  bool Readable(int position, const ShortStr& command) {
    Last& last = last_[position - 1];
    if (!last.known || !(last.command == command)) {
      ShortStr complaint;
      last.readable = CommandSyntaxOk(command, complaint);
      last.command = command;
      last.known = true;
    }
    return last.readable;
  }

 private:
  struct Last {
    bool known = false;
    ShortStr command;
    bool readable = true;
  };
  GrowableArray<Last> last_;
};

}  // namespace

SendDays::SendDays(const ClockMoment& checked, int32_t days, const CheckOptions& options)
    : checked_(checked),
      days_(days),
      options_(options),
      configs_(options.config_count),
      row_bytes_((days + 7) / 8) {
  sends_.Resize(row_bytes_ * (configs_ + 1));
  stops_.Resize(row_bytes_ * (configs_ + 1));
  by_file_.Resize(row_bytes_ * (configs_ + 1));
}

bool SendDays::Bit(const Bits& bits, int row, int32_t day) const {
  return (bits[row * row_bytes_ + day / 8] >> (day % 8)) & 1;
}

void SendDays::SetBit(Bits& bits, int row, int32_t day) {
  uint8_t& byte = bits[row * row_bytes_ + day / 8];
  byte = static_cast<uint8_t>(byte | (1u << (day % 8)));
}

void SendDays::PlanRuns() {
  if (configs_ == 0) return;
  Readings readings(options_);
  DaysLooker looker(checked_, configs_);
  ReadableCommands commands(configs_);
  for (int32_t day = 0; day < days_; ++day) {
    if (StopRequested()) return;  // the check stops at its next config
    ClockMoment moment = checked_;
    DateParts date = AddDays(checked_.local, day);
    // That day's run stops before it reads a config (a clock past 2107-12-30).
    if (!FlagDatesServe(date)) continue;
    moment.local.year = date.year;
    moment.local.month = date.month;
    moment.local.day = date.day;
    moment.weekday = DayOfWeek(date);
    looker.StartDay(day, moment);
    JobValues carried;
    for (int position = 1; position <= configs_; ++position) {
      const JobReading& reading = readings.Of(position, carried, moment);
      looker.SetPosition(position);
      JobPlan plan = PlanJob(reading, moment, options_.run, looker);
      // A command the interpreter cannot read fails the processor: a stop.
      bool fails = plan.outcome == JobOutcome::kSend && !plan.marks_sent &&
                   !commands.Readable(position, plan.command);
      if (plan.outcome == JobOutcome::kSend && !fails) {
        SetBit(sends_, position, day);
        looker.Dated(moment);
      }
      if (plan.outcome == JobOutcome::kStop || fails) SetBit(stops_, position, day);
      // A later day's send, or a stop that comes after the file is looked at, waits on the
      // file as it will be then; a stop before it comes whatever the file.
      bool after_file = plan.outcome == JobOutcome::kSend ||
                        (plan.outcome == JobOutcome::kStop && plan.step >= JobStep::kFile);
      if (day > 0 && after_file && (reading.sendif != SendIf::kAlways || reading.values.newest)) {
        SetBit(by_file_, position, day);
      }
      if ((plan.outcome == JobOutcome::kStop || fails) && !options_.run.keep_going) break;
      // A config that fails leaves the values it started from.
      if (plan.outcome != JobOutcome::kStop && plan.outcome != JobOutcome::kLeft && !fails) {
        carried = plan.after;
      }
    }
  }
}

bool SendDays::Sends(int position, int32_t day) const {
  return position >= 1 && position <= configs_ && day >= 0 && day < days_ &&
         Bit(sends_, position, day);
}

bool SendDays::Stops(int position, int32_t day) const {
  return position >= 1 && position <= configs_ && day >= 0 && day < days_ &&
         Bit(stops_, position, day);
}

bool SendDays::ByFile(int position, int32_t day) const {
  return position >= 1 && position <= configs_ && day >= 0 && day < days_ &&
         Bit(by_file_, position, day);
}

bool SendDays::NextSend(int position, DateParts& date) const {
  for (int32_t day = 1; day < days_; ++day) {
    if (Sends(position, day)) {
      date = AddDays(checked_.local, day);
      return true;
    }
  }
  return false;
}

}  // namespace hatchlet
