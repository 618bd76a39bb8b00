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
  void Add(int id, T* item) {
    m_entries.emplace_back(id, item);
    m_consecutive = false;
  }

  // Sorts by number, keeping the list order among equal numbers. A list
  // already in rising order, as a document's variables and objects nearly
  // always are (numbered as they are made), is only checked: a stable sort
  // would take a buffer and merge runs to leave it as it is. A list that
  // counts up by one (1, 2, 3 ...) is noted as such: its entries stand at
  // their number less the first, and lookups take them without a search.
  void Sort() {
    bool rising = true;
    m_consecutive = !m_entries.empty();
    for (std::size_t i = 1; i < m_entries.size(); ++i) {
      const long long step = static_cast<long long>(m_entries[i].first) - m_entries[i - 1].first;
      if (step < 0) {
        rising = false;
        break;
      }
      if (step != 1) m_consecutive = false;
    }
    if (rising) return;
    m_consecutive = false;
    const auto byId = [](const Entry& a, const Entry& b) { return a.first < b.first; };
    std::stable_sort(m_entries.begin(), m_entries.end(), byId);
  }

  // The entry of a number (the first or the last added of several, as
  // `duplicates` says); null for none.
  T* Find(int id, IdIndexDuplicates duplicates) const {
    const std::size_t at = Position(id, duplicates);
    return at < m_entries.size() ? m_entries[at].second : nullptr;
  }

  // Find for numbers asked mostly in rising order, as a link text names the
  // objects and variables in the order it was written from them: `finger`
  // (0 at first) is where the last answer stood, and the entry after it is
  // taken without a search when it is the answer. The answer is Find's.
  T* FindNext(int id, IdIndexDuplicates duplicates, std::size_t& finger) const {
    std::size_t at = finger;
    if (m_consecutive || !IsAnswerAt(at, id, duplicates)) at = Position(id, duplicates);
    if (at >= m_entries.size()) return nullptr;
    finger = at + 1;
    return m_entries[at].second;
  }

  // How many entries the index holds.
  std::size_t size() const { return m_entries.size(); }

 private:
  using Entry = std::pair<int, T*>;

  // The index of the answer to a number, or the entry count for none.
  std::size_t Position(int id, IdIndexDuplicates duplicates) const {
    if (m_consecutive) {
      // No number is held twice: the first and the last are the same.
      const long long at = static_cast<long long>(id) - m_entries.front().first;
      return at >= 0 && at < static_cast<long long>(m_entries.size()) ? static_cast<std::size_t>(at)
                                                                      : m_entries.size();
    }
    if (duplicates == IdIndexDuplicates::kLastWins) {
      const auto beforeId = [](int key, const Entry& e) { return key < e.first; };
      auto after = std::upper_bound(m_entries.begin(), m_entries.end(), id, beforeId);
      if (after == m_entries.begin() || (after - 1)->first != id) return m_entries.size();
      return static_cast<std::size_t>(after - 1 - m_entries.begin());
    }
    const auto byId = [](const Entry& e, int key) { return e.first < key; };
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), id, byId);
    return it != m_entries.end() && it->first == id ? static_cast<std::size_t>(it - m_entries.begin())
                                                    : m_entries.size();
  }
  // Whether entry `at` is the answer to a number: it has the number and is
  // the first (or last) of the entries that have it.
  bool IsAnswerAt(std::size_t at, int id, IdIndexDuplicates duplicates) const {
    if (at >= m_entries.size() || m_entries[at].first != id) return false;
    if (duplicates == IdIndexDuplicates::kFirstWins) return at == 0 || m_entries[at - 1].first != id;
    return at + 1 == m_entries.size() || m_entries[at + 1].first != id;
  }

  std::vector<Entry> m_entries;
  // Whether the sorted numbers count up by one from the first, each held
  // once (set by Sort).
  bool m_consecutive = false;
};
