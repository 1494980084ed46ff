// Private to the INI document: the first key line of each key of a section, or the first
// occurrence of each section.
#pragma once

#include <cstddef>
#include <vector>

namespace Inifiles::Detail {

inline constexpr std::size_t NoIndex = static_cast<std::size_t>(-1);

// Open addressing with linear probing: one flat array, no node per entry. Entries are never
// removed. An entry is a number (a line or a section) stored under its hash; `matches(entry)`
// tells whether the entry stored is the one looked for and is asked only for entries of equal
// hash, so the index itself never sees a name.
class TNameIndex {
 public:
  // Room for `count` entries without a rehash.
  void Reserve(std::size_t count) {
    std::size_t capacity = 16;
    while (capacity * 3 < count * 4) capacity *= 2;
    if (capacity > FSlots.size()) Rehash(capacity);
  }

  // The entry under `hash` that `matches` accepts, or NoIndex.
  template <class M>
  std::size_t Find(std::size_t hash, M&& matches) const {
    if (FSlots.empty()) return NoIndex;
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const TSlot& slot = FSlots[i];
      if (slot.Entry == NoIndex) return NoIndex;
      if (slot.Hash == hash && matches(slot.Entry)) return slot.Entry;
    }
  }

  // Adds `entry` under `hash` unless an entry that `matches` accepts is there already (that one
  // stays); returns the entry the index holds now.
  template <class M>
  std::size_t Insert(std::size_t hash, std::size_t entry, M&& matches) {
    if ((FCount + 1) * 4 > FSlots.size() * 3) Rehash(FSlots.empty() ? 16 : FSlots.size() * 2);
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      TSlot& slot = FSlots[i];
      if (slot.Entry == NoIndex) {
        slot = TSlot{hash, entry};
        ++FCount;
        return entry;
      }
      if (slot.Hash == hash && matches(slot.Entry)) return slot.Entry;
    }
  }

  std::size_t Count() const noexcept { return FCount; }

 private:
  struct TSlot {
    std::size_t Hash = 0;
    std::size_t Entry = NoIndex;
  };

  void Rehash(std::size_t capacity) {
    std::vector<TSlot> old(capacity);
    old.swap(FSlots);
    const std::size_t mask = capacity - 1;
    for (const TSlot& slot : old) {
      if (slot.Entry == NoIndex) continue;
      std::size_t i = slot.Hash & mask;
      while (FSlots[i].Entry != NoIndex) i = (i + 1) & mask;
      FSlots[i] = slot;
    }
  }

  std::vector<TSlot> FSlots;  // size 0 or a power of two, at most three quarters used
  std::size_t FCount = 0;
};

}  // namespace Inifiles::Detail
