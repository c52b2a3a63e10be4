// The flag files of the checked run: the platform's look at each, told apart by identity, with
// the dates that the sends of earlier configs would have given them.
#include "check/check.h"

namespace hatchlet {

FlagLook CheckFlagLooker::Look(const ShortStr& name, const ShortStr&) {
  FlagLook look;
  look.judged = true;
  last_facts_ = LookAtFlagFile(name);
  look.verdict = last_facts_.verdict;
  look.why = last_facts_.why;
  // The run's own first look: what it cannot count as sent, later days cannot either.
  FlagEntry entry = FirstLookAtFlag(name);
  look.place = entry.place;
  PackedFileTime disk_date = entry.date;
  last_slot_ = -1;
  FileIdentity identity;
  if (FileIdentityOf(name, identity)) {
    last_slot_ = SlotOf(identity);
    if (last_slot_ < 0 && slot_count_ < kMostSlots) {
      last_slot_ = slot_count_++;
      slots_[last_slot_] = Slot{identity, disk_date, position_, 0};
    }
  }
  if (another_day_) return look;
  look.date = disk_date;
  look.held_by_run = last_facts_.lock == FlagLockHolder::kRun;
  look.held_by_reader = last_facts_.lock == FlagLockHolder::kReader;
  look.no_locks = last_facts_.lock == FlagLockHolder::kNoLocks;
  look.in_use = last_facts_.in_use;
  if (last_slot_ >= 0 && slots_[last_slot_].made_by != 0) {
    // Sent earlier in this run: dated now, and no longer held by anyone but this run.
    look.date = PackFileTime(moment_.local);
    look.verdict = EmptyFileVerdict::kCanBeMade;
    look.why = SystemError();
    look.held_by_run = false;
    look.held_by_reader = false;
    look.in_use = false;
  }
  return look;
}

int CheckFlagLooker::SlotOf(const FileIdentity& identity) const {
  for (int i = 0; i < slot_count_; ++i) {
    if (slots_[i].identity == identity) return i;
  }
  return -1;
}

int CheckFlagLooker::FirstConfigOf(int slot) const {
  return slot >= 0 ? slots_[slot].first_config : 0;
}

PackedFileTime CheckFlagLooker::DiskDateOf(int slot) const {
  return slot >= 0 ? slots_[slot].disk_date : kMissingFile;
}

int CheckFlagLooker::MadeBy(int slot) const { return slot >= 0 ? slots_[slot].made_by : 0; }

void CheckFlagLooker::NoteMade(int slot, int position) {
  if (slot >= 0) slots_[slot].made_by = position;
}

}  // namespace hatchlet
