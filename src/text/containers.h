// Small containers for the program's few collections whose size only the input sets: a growable
// array and a set of byte strings. Their blocks come from operator new[], which is the program's
// allocation wrapper, so the leak meter counts them like every other block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace hatchlet {

// An array of plain values that doubles its room as it fills, so that N appends copy O(N)
// values in all. New elements start zeroed.
template <typename T>
class GrowableArray {
  static_assert(std::is_trivially_copyable_v<T>, "elements are moved by copying them");

 public:
  GrowableArray() = default;
  explicit GrowableArray(int count) { Resize(count); }
  ~GrowableArray() { delete[] items_; }
  GrowableArray(const GrowableArray&) = delete;
  GrowableArray& operator=(const GrowableArray&) = delete;

  int Count() const { return count_; }
  T& operator[](int index) { return items_[index]; }
  const T& operator[](int index) const { return items_[index]; }
  T& operator[](size_t index) { return items_[index]; }
  T* Data() { return items_; }

  void Append(const T& value) {
    if (count_ == room_) Reserve(room_ == 0 ? kFirstRoom : room_ * 2);
    items_[count_++] = value;
  }
  void Swap(GrowableArray& other) {
    T* items = items_;
    int count = count_, room = room_;
    items_ = other.items_, count_ = other.count_, room_ = other.room_;
    other.items_ = items, other.count_ = count, other.room_ = room;
  }
  // Grows or shrinks to `count` elements; those added are zeroed.
  void Resize(int count) {
    if (count > room_) Reserve(count);
    for (int i = count_; i < count; ++i) items_[i] = T{};
    count_ = count;
  }

 private:
  static constexpr int kFirstRoom = 8;

  // Out of line: inlined into its callers, GCC tracks a block's size across calls and warns of
  // copies past it that cannot happen.
  [[gnu::noinline]] void Reserve(int room) {
    T* grown = new T[static_cast<size_t>(room)]();
    for (int i = 0; i < count_; ++i) grown[i] = items_[i];
    delete[] items_;
    items_ = grown;
    room_ = room;
  }

  T* items_ = nullptr;
  int count_ = 0;
  int room_ = 0;
};

// A set of byte strings that the caller keeps, unchanged, for as long as the set lives: an
// open-addressing index of their hashes, at most half full, so that finding or adding one costs
// in proportion to its length.
class ByteKeySet {
 public:
  // False when an equal key is in the set already; the set then keeps the earlier one.
  bool Add(const uint8_t* key, size_t length) {
    if (2 * (count_ + 1) > slots_.Count())
      Rehash(slots_.Count() == 0 ? kFirstSlots : slots_.Count() * 2);
    uint32_t hash = Hash(key, length);
    Slot& slot = slots_[IndexFor(key, length, hash)];
    if (slot.used) return false;
    slot = Slot{key, length, hash, true};
    ++count_;
    return true;
  }
  bool Contains(const uint8_t* key, size_t length) const {
    if (count_ == 0) return false;
    return slots_[IndexFor(key, length, Hash(key, length))].used;
  }
  int Count() const { return count_; }

  // FNV-1a, then a final mix: keys such as full paths differ mostly in their last bytes, and the
  // index takes the low bits. Public so that tests can make keys that collide.
  static uint32_t Hash(const uint8_t* key, size_t length) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; ++i) h = (h ^ key[i]) * 16777619u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
  }

 private:
  static constexpr int kFirstSlots = 16;
  struct Slot {
    const uint8_t* key;
    size_t length;
    uint32_t hash;
    bool used;
  };

  // The slot that holds the key, or the empty one where it would go.
  int IndexFor(const uint8_t* key, size_t length, uint32_t hash) const {
    auto mask = static_cast<uint32_t>(slots_.Count() - 1);
    for (uint32_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[static_cast<int>(at)];
      if (!slot.used) return static_cast<int>(at);
      if (slot.hash == hash && slot.length == length &&
          (length == 0 || std::memcmp(slot.key, key, length) == 0)) {
        return static_cast<int>(at);
      }
    }
  }
  void Rehash(int slot_count) {
    GrowableArray<Slot> old_slots;
    old_slots.Swap(slots_);
    slots_.Resize(slot_count);
    for (int i = 0; i < old_slots.Count(); ++i) {
      const Slot& slot = old_slots[i];
      if (slot.used) slots_[IndexFor(slot.key, slot.length, slot.hash)] = slot;
    }
  }

  GrowableArray<Slot> slots_;
  int count_ = 0;
};

}  // namespace hatchlet
