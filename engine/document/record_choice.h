// How the current record of a document's bound data was chosen, so that a
// read of data that changed since prints the record its caller chose or
// says why it cannot. A record found by a field's value is found again by
// that value. One chosen by its number (a position given, the move after a
// print, a search by number) keeps its number while the records before it
// are those it was chosen after: a caller that prints "from the record
// after the last one printed" then prints every record once, and one whose
// records before the position were replaced, inserted or removed is told
// so instead of printing from the old number in other records. A number
// the template brought is put into the records by the first read that has
// some, as a template opens.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/text/ustring.h"

class CMVDocument;

struct RecordChoice {
  // A choice that a read of changed data has yet to find again, taken from
  // the records it was made in (and kept while the data does not load).
  struct Pending {
    int record = 0;  // the current record then
    bool bySearch = false;
    // By search: the text the search field held.
    platform::UString searchText;
    // By number: how many records came before it (no more than there
    // were), and a digest of them.
    int before = 0;
    std::uint64_t digest = 0;
  };
  // Set while the current record is the template's start record, which no
  // read has put into the records yet.
  bool fromTemplate = true;
  // Set while the current record is the one the search text found by a
  // field's value (a move after a print or a position given clears it).
  bool bySearch = false;
  platform::UString searchText;
  std::optional<Pending> pending;
  // Why the chosen record is not in the records as last read; a print fails
  // with it until a record is chosen again or a read finds it.
  platform::UString lost;
};

// Before a read of data that changed: keeps the choice of the current
// record as the records being replaced show it (a choice not yet found
// again stays as it was).
void TakePendingChoice(CMVDocument& doc);

// After a read that gave records: the template's start record brought into
// them (1 when outside), or the choice kept before the read found again in
// them (the current record then is the record found) or, when it is not
// there, the reason kept as lost.
void SettleChosenRecord(CMVDocument& doc);

// The record (from 1) a search text finds by the data connection's search
// settings, and whether by a field's value (else by its number); 0 when it
// finds none. Defined with the search (bound_data.cpp).
int FindSearchedRecord(const CMVDocument& doc, platform::UStringView text, bool& byValue);
