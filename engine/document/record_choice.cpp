// The choice of a document's current record, and finding it again when the
// bound data is read anew (see record_choice.h).
#include "engine/document/record_choice.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/document/document.h"

using platform::UString;
using platform::UStringView;

namespace {

// FNV-1a's constants, folding the records' own hashes into one digest.
constexpr std::uint64_t kDigestStart = 14695981039346656037ULL;
constexpr std::uint64_t kDigestPrime = 1099511628211ULL;

// Which bound records a digest of the records before the current one can
// be taken of: those of a text file or a workbook, the sources read again
// when they change.
bool DigestsRecords(const CMVDocument& doc) {
  const int type = doc.m_databaseFormat.m_type;
  return doc.m_recordSource == nullptr && (type == 1 || type == 2);
}

// A digest of the first `count` records, each as read: the same records
// give the same digest, and any other records (one changed, inserted,
// removed or moved) almost surely another.
std::uint64_t DigestOfRecords(const CMVDocument& doc, int count) {
  std::uint64_t digest = kDigestStart;
  const auto add = [&digest](std::uint64_t value) { digest = (digest ^ value) * kDigestPrime; };
  const std::hash<UStringView> hash;
  for (int r = 0; r < count; ++r) {
    const auto index = static_cast<std::size_t>(r);
    if (doc.m_databaseFormat.m_type == 1) {
      add(hash(doc.m_textRows[index]));
      continue;
    }
    const std::vector<UString>& row = doc.m_sheetRows[index];
    add(row.size());
    for (const UString& cell : row) add(hash(cell));
  }
  return digest;
}

// What the records are called in a reason: their data file, workbook or
// table, or the caller's record source.
UString RecordsName(const CMVDocument& doc) {
  if (doc.m_recordSource != nullptr) return u"the record source";
  const CDatabaseFormat& db = doc.m_databaseFormat;
  switch (db.m_type) {
    case 0:
      return u"the table \"" + db.m_table + u"\"";
    case 1:
      return u"the data file \"" + db.m_textFile + u"\"";
    case 2:
      return u"the workbook \"" + db.m_sheetFile + u"\"";
    default:
      return u"the records";
  }
}

}  // namespace

void TakePendingChoice(CMVDocument& doc) {
  RecordChoice& choice = doc.m_recordChoice;
  // A choice not found again yet is still the caller's: the records read
  // since are not those it was made in.
  if (choice.pending || choice.fromTemplate || doc.m_recordCount <= 0 || !DigestsRecords(doc)) return;
  RecordChoice::Pending pending;
  pending.record = doc.m_pageFormat.m_startrecord;
  if (choice.bySearch) {
    pending.bySearch = true;
    pending.searchText = choice.searchText;
  } else if (pending.record >= 1) {
    pending.before = std::min(pending.record - 1, doc.m_recordCount);
    pending.digest = DigestOfRecords(doc, pending.before);
  } else {
    return;  // a number before the first record stays as it was given
  }
  choice.pending = std::move(pending);
}

void SettleChosenRecord(CMVDocument& doc) {
  RecordChoice& choice = doc.m_recordChoice;
  int& current = doc.m_pageFormat.m_startrecord;
  if (choice.fromTemplate) {
    // A template saved at a record its data no longer has starts at the
    // first record.
    if (current > doc.m_recordCount || current < 1) current = 1;
    choice.fromTemplate = false;
    return;
  }
  if (!choice.pending) return;
  const RecordChoice::Pending& was = *choice.pending;
  if (was.bySearch) {
    bool byValue = false;
    const int record = FindSearchedRecord(doc, was.searchText, byValue);
    if (record > 0 && byValue) {
      current = record;
      choice.pending.reset();
      choice.lost.clear();
      return;
    }
    choice.lost = platform::Format(u"%s changed under the chosen record %d: the search for \"%s\" finds no "
                                   u"record any more",
                                   RecordsName(doc).c_str(), was.record, was.searchText.c_str());
    return;
  }
  // The number stays as given, also past the last record: a caller that
  // asked for the record after those it printed gets it once it is there.
  if (doc.m_recordCount >= was.before && DigestOfRecords(doc, was.before) == was.digest) {
    current = was.record;
    choice.pending.reset();
    choice.lost.clear();
    return;
  }
  choice.lost = platform::Format(u"%s changed under the chosen record %d: the records before it are others now",
                                 RecordsName(doc).c_str(), was.record);
}

void CMVDocument::ChooseRecord(int record) {
  if (m_recordCount <= 0 && m_recordCount != kBoundDataFailed) return;
  m_pageFormat.m_startrecord = record;
  m_recordChoice = RecordChoice();
  m_recordChoice.fromTemplate = false;
  if (m_recordCount > 0) RefreshRecordVariables();
}

UString CMVDocument::WhyCurrentRecordCannotPrint() const {
  if (!m_recordChoice.lost.empty()) return m_recordChoice.lost;
  const int current = m_pageFormat.m_startrecord;
  if (m_recordCount <= 0) return UString();
  // A position before the first record would print its labels blank and
  // leave out as many records at the end.
  if (current < 1)
    return platform::Format(u"%s has no record %d: records are counted from 1", RecordsName(*this).c_str(),
                            current);
  if (current <= m_recordCount) return UString();
  UString why = platform::Format(u"%s has no record after record %d", RecordsName(*this).c_str(), m_recordCount);
  if (m_heldLineModifiedNs) why += u" yet: its last line is still being written";
  return why;
}
