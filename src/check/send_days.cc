// The send days: a run on each day from the checked one on, each taking the configs in order.
// On the checked day each config does what its plan says; on the days after it, a config sends
// when it is due and its flag file is not dated that day (by the disk, or by an earlier config
// of that day's run), and stops the run where its plan would. Only the days' own dates count:
// what a day's run dates marks no later day sent. A day whose date no flag file can serve has no
// run that reads a config.
#include "check/check.h"

namespace hatchlet {
namespace {

// The schedule's answer for every weekday and day of the month, asked of the run's rule once.
struct DueTable {
  bool due[7][32] = {};

  explicit DueTable(const JobDays& job) {
    if (!job.scheduled) return;
    for (int weekday = 0; weekday < 7; ++weekday) {
      for (int day = 1; day <= 31; ++day) {
        due[weekday][day] = ScheduleNames(job.schedule, day, weekday);
      }
    }
  }
  bool On(const DateParts& date) const { return due[DayOfWeek(date)][date.day]; }
};

}  // namespace

SendDays::SendDays(const DateParts& first_day, int32_t days, int config_count, bool keep_going)
    : first_day_(first_day),
      days_(days),
      configs_(config_count),
      keep_going_(keep_going),
      row_bytes_((days + 7) / 8),
      slot_rows_(2 * config_count + 1) {
  sends_.Resize(row_bytes_ * (configs_ + 1));
  stops_.Resize(row_bytes_ * (configs_ + 1));
  stopped_.Resize(row_bytes_);
  slot_sent_.Resize(row_bytes_ * slot_rows_);
}

bool SendDays::Bit(const Bits& bits, int row, int32_t day) const {
  return (bits[row * row_bytes_ + day / 8] >> (day % 8)) & 1;
}

void SendDays::SetBit(Bits& bits, int row, int32_t day) {
  uint8_t& byte = bits[row * row_bytes_ + day / 8];
  byte = static_cast<uint8_t>(byte | (1u << (day % 8)));
}

void SendDays::Add(const JobDays& job) {
  int position = ++added_;
  if (position > configs_) return;
  DueTable due(job);
  bool slot_known = job.slot >= 0 && job.slot < slot_rows_;
  for (int32_t day = 0; day < days_; ++day) {
    if (Bit(stopped_, 0, day)) continue;  // the run stopped at an earlier config
    DateParts date = AddDays(first_day_, day);
    // That day's run stops before it reads a config (a clock past 2107-12-30).
    if (!FlagDatesServe(date)) continue;
    bool sends = false;
    bool stops = false;
    if (day == 0) {
      sends = job.checked_day == JobOutcome::kSend;
      stops = job.checked_day == JobOutcome::kStop;
    } else if (job.stops_always) {
      stops = true;
    } else if (due.On(date)) {
      bool dated =
          CountsAsSent(job.flag_date, date) || (slot_known && Bit(slot_sent_, job.slot, day));
      stops = !dated && job.stops_when_due;
      sends = !dated && !stops;
    }
    if (sends) {
      SetBit(sends_, position, day);
      if (slot_known) SetBit(slot_sent_, job.slot, day);
    }
    if (stops) {
      SetBit(stops_, position, day);
      if (!keep_going_) SetBit(stopped_, 0, day);
    }
  }
}

bool SendDays::Sends(int position, int32_t day) const {
  return position >= 1 && position <= added_ && day >= 0 && day < days_ &&
         Bit(sends_, position, day);
}

bool SendDays::Stops(int position, int32_t day) const {
  return position >= 1 && position <= added_ && day >= 0 && day < days_ &&
         Bit(stops_, position, day);
}

bool SendDays::NextSend(int position, DateParts& date) const {
  for (int32_t day = 1; day < days_; ++day) {
    if (Sends(position, day)) {
      date = AddDays(first_day_, day);
      return true;
    }
  }
  return false;
}

}  // namespace hatchlet
