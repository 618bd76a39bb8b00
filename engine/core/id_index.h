// Things found by their number, for reading the links of a template: a
// sorted array searched by halves, made in one allocation, where a hash
// map would allocate a node for every entry of a list of thousands.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// Which of several entries with the same number a lookup answers.
enum class IdIndexDuplicates { kFirstWins, kLastWins };

template <class T>
class IdIndex {
 public:
  // An index of `count` entries, each added with Add; Find answers after
  // Sort.
  explicit IdIndex(std::size_t count) { m_entries.reserve(count); }

  // Adds an entry; entries are taken in the order of their list.
  void Add(int id, T* item) { m_entries.emplace_back(id, item); }

  // Sorts by number, keeping the list order among equal numbers.
  void Sort() {
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.first < b.first; });
  }

  // The entry of a number (the first or the last added of several, as
  // `duplicates` says); null for none.
  T* Find(int id, IdIndexDuplicates duplicates) const {
    if (duplicates == IdIndexDuplicates::kLastWins) {
      const auto beforeId = [](int key, const Entry& e) { return key < e.first; };
      auto after = std::upper_bound(m_entries.begin(), m_entries.end(), id, beforeId);
      if (after == m_entries.begin() || (after - 1)->first != id) return nullptr;
      return (after - 1)->second;
    }
    const auto byId = [](const Entry& e, int key) { return e.first < key; };
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), id, byId);
    return it != m_entries.end() && it->first == id ? it->second : nullptr;
  }

 private:
  using Entry = std::pair<int, T*>;
  std::vector<Entry> m_entries;
};
