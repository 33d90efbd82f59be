/* A memo in front of a nearest-entry search over 32-bit colour keys.
   Pictures repeat colours: a memo of recent colours spares most of the
   searches. Two ways per set keep two colours whose hashes meet from
   evicting each other. The search must be pure, so that a hit gives the
   answer the search would: the memo changes no result, only the time. A
   hint (an index likely near, such as the last answer) goes to the search,
   which must give the same answer whatever the hint.
   Owns its sets (a fixed array); internal to the pixel module. */
#pragma once

#include <array>
#include <cstdint>

template <typename Search>
class NearestEntryMemo {
 public:
  /* never: a key no lookup asks for (it marks an empty way). */
  NearestEntryMemo(Search search, uint32_t never) : search_(search) {
    for (Set& set : sets_) set = {{never, never}, {0, 0}, 0};
  }

  int32_t lookup(uint32_t key, int32_t hint = -1) {
    Set& set = sets_[(key * 2654435761u) >> (32 - kSetBits)];
    if (set.keys[0] == key) return set.indices[0];
    if (set.keys[1] == key) return set.indices[1];
    const int32_t index = search_(key, hint);
    set.keys[set.next] = key;
    set.indices[set.next] = static_cast<uint8_t>(index);
    set.next ^= 1;
    return index;
  }

 private:
  static constexpr int kSetBits = 11;
  struct Set {
    uint32_t keys[2];
    uint8_t indices[2];
    uint8_t next; /* the way replaced on the next miss */
  };
  Search search_;
  std::array<Set, 1u << kSetBits> sets_;
};
