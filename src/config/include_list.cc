// The reader's list of started files.
#include <cstring>

#include "config/config.h"

namespace hatchlet {
namespace {

constexpr int kFirstRoom = 8;
// A power of two, because hashes are masked with the slot count less one; doubling keeps it so.
constexpr int kFirstSlots = 16;

bool SameText(const uint8_t* text, const ShortStr& name) {
  return text[0] == name.Length() &&
         std::memcmp(text + 1, name.Bytes(), static_cast<size_t>(name.Length())) == 0;
}

}  // namespace

IncludeList::~IncludeList() {
  for (int i = 0; i < count_; ++i) delete[] entries_[i].text;
  delete[] entries_;
  delete[] slots_;
}

ShortStr IncludeList::At(int index) const {
  if (index < 0 || index >= count_) return ShortStr();
  return ShortStr(entries_[index].text + 1, entries_[index].text[0]);
}

// FNV-1a, then a final mix: full paths differ mostly in their last bytes, and the index takes the
// low bits.
uint32_t IncludeList::NameHash(const ShortStr& name) {
  uint32_t h = 2166136261u;
  for (int i = 1; i <= name.Length(); ++i) h = (h ^ name[i]) * 16777619u;
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

bool IncludeList::Contains(const ShortStr& name) const {
  // Before the first Append there is no slot array to probe.
  if (count_ == 0) return false;
  uint32_t hash = NameHash(name);
  auto mask = static_cast<uint32_t>(slot_count_ - 1);
  // Probes onward from the hash's slot; a free slot proves the name absent, because entries are
  // never removed. At least half the slots are free, so the loop ends.
  for (uint32_t s = hash & mask;; s = (s + 1) & mask) {
    int32_t slot = slots_[s];
    if (slot == 0) return false;
    const Entry& e = entries_[slot - 1];
    if (e.hash == hash && SameText(e.text, name)) return true;
  }
}

void IncludeList::Append(const ShortStr& name) {
  if (count_ == room_) {
    // Doubling: a long list is copied O(log N) times, not once per include.
    int room = room_ == 0 ? kFirstRoom : room_ * 2;
    auto* grown = new Entry[static_cast<size_t>(room)];
    // Copies the text pointers, not the texts, so only the old array is freed after it.
    if (count_ > 0) std::memcpy(grown, entries_, sizeof(Entry) * static_cast<size_t>(count_));
    delete[] entries_;
    entries_ = grown;
    room_ = room;
  }
  // Must come before the new entry is stored, as Reindex files only the entries counted so far.
  // The ninth name gives 2 * 9 = 18 > 16, so the index goes to 32 slots.
  if (2 * (count_ + 1) > slot_count_) Reindex(slot_count_ == 0 ? kFirstSlots : slot_count_ * 2);

  auto* text = new uint8_t[static_cast<size_t>(name.Length()) + 1];
  text[0] = static_cast<uint8_t>(name.Length());
  std::memcpy(text + 1, name.Bytes(), static_cast<size_t>(name.Length()));
  uint32_t hash = NameHash(name);
  entries_[count_] = Entry{text, hash};
  ++count_;

  auto mask = static_cast<uint32_t>(slot_count_ - 1);
  uint32_t s = hash & mask;
  while (slots_[s] != 0) s = (s + 1) & mask;
  // The count is already raised, so it equals the entry's position plus one, and 0 is left to mean
  // a free slot.
  slots_[s] = count_;
}

void IncludeList::Reindex(int slot_count) {
  auto* slots = new int32_t[static_cast<size_t>(slot_count)]();
  auto mask = static_cast<uint32_t>(slot_count - 1);
  for (int i = 0; i < count_; ++i) {
    // A slot depends on the mask, so each entry is placed anew, from its stored hash rather than
    // its text.
    uint32_t s = entries_[i].hash & mask;
    while (slots[s] != 0) s = (s + 1) & mask;
    slots[s] = i + 1;
  }
  delete[] slots_;
  slots_ = slots;
  slot_count_ = slot_count;
}

}  // namespace hatchlet
