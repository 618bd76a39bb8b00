// The record sources: objects that turn a data file into a record set
// (column names and rows of CMVFieldTable) that data-field variables print
// record by record. CMVDatabase is the common base; the delimited text
// source and the workbook source derive from it. A source describes itself
// as a small XML text, the definition with the root element "mvdbsfile",
// from which an equal source can be built again.
//
// A source object may be built by a client program and handed to the
// engine (KVZSetMVDatabase), so both are compiled from this header.
#pragma once

#include <cstdint>
#include <functional>
#include <pugixml.hpp>
#include <vector>

#include "engine/service/field_table.h"
#include "platform/text/ustring.h"

// Reports the progress of a long import or export: the rows done so far and
// the percentage (0 to 100). Returning false asks the operation to stop: an
// import keeps the rows read so far, an export fails and keeps the old file.
using RecordProgress = std::function<bool(int rows, int percent)>;

// Calls a progress callback (which may be null or empty) each time the
// percentage rises.
class RecordProgressReporter {
 public:
  explicit RecordProgressReporter(const RecordProgress* progress) : m_progress(progress) {}

  // Reports `rows` done of work measured as `done` out of `total`; false
  // when the owner asks to stop.
  bool Report(int rows, long long done, long long total);

 private:
  const RecordProgress* m_progress;
  int m_shown = -1;
};

// One column of an export through a field mapping: the record column it
// takes its value from, the name it is written under, and a text written
// instead of the record's value when it is not empty.
struct CMVDatabaseField {
  int source_column = -1;
  platform::UString target_name;
  platform::UString default_text;
};
using CMVDatabaseFieldList = std::vector<CMVDatabaseField>;

class CMVDatabase {
 public:
  // The source kinds, as the kind field holds them.
  enum Kind : std::int32_t { kBase = 0, kText = 1, kSheet = 2 };
  // Flag bit of the import and export operations: the user is asked for the
  // file. The engine has no file dialog, so such a call fails.
  static constexpr int kAskForFile = 1;
  // Maximum rows meaning "all of them".
  static constexpr int kAllRows = -1;

  CMVDatabase() = default;
  virtual ~CMVDatabase();
  CMVDatabase(const CMVDatabase&) = delete;
  CMVDatabase& operator=(const CMVDatabase&) = delete;

  // Removes every row and every column name of the record set.
  virtual void Clear();
  // Reads a file into the table (the source's own when null). The base has
  // no file kind and fails. On failure the table and the settings keep what
  // they held.
  virtual bool ImportFile(platform::UStringView fileName, CMVFieldTable* table,
                          const RecordProgress* progress, int maxRows, int flags);
  // ImportFile with the source's own file name.
  virtual bool Import(CMVFieldTable* table, const RecordProgress* progress, int maxRows, int flags);
  // Writes the table (the source's own when null) to a file, through the
  // mapping when one is given. The base fails. A failed export leaves any
  // file of that name as it was.
  virtual bool Export(platform::UStringView fileName, const CMVFieldTable* table,
                      const RecordProgress* progress, const CMVDatabaseFieldList* mapping, int flags);
  // Takes the settings from the attributes of a definition element. The
  // base reads nothing and returns false.
  virtual bool ReadDefinition(pugi::xml_node element);
  // Writes the settings as attributes of the element. The base writes
  // nothing and returns false.
  virtual bool WriteDefinition(pugi::xml_document& document, pugi::xml_node element);

  // The definition XML: the element "mvdbsfile" with the attributes
  // WriteDefinition gives it, as the document's only element, serialised
  // without declaration. False (and no text) when it cannot be built.
  bool GetDefinitionXml(platform::UString& xml);

  // The reason the last import or export failed, empty after a success.
  const platform::UString& LastError() const { return m_lastError; }

  // The record set read last.
  CMVFieldTable& Records() { return m_records; }
  const CMVFieldTable& Records() const { return m_records; }

  std::int32_t m_kind = kBase;
  platform::UString m_fileName;
  // Workbook sources: the worksheet read or written (empty: the first).
  platform::UString m_sheetName;
  // The first line (or row) names the columns and is not a record.
  bool m_firstLineNames = true;
  // Lines skipped before the first line is read (delimited text only).
  std::int32_t m_startLine = 0;
  std::int32_t m_reserved = -1;
  // Workbook sources: every worksheet of the workbook read last.
  std::vector<platform::UString> m_sheetNames;
  // The record the owner shows; the sources neither read nor set it.
  std::int32_t m_currentRecord = 0;

 protected:
  // The name part of a path: the text after its last "/", ":" or "\".
  static platform::UString FileNamePart(platform::UStringView path);
  // Starts an import or export of the named file: clears the last error;
  // false with the reason when no name is given or the flags ask for a file
  // dialog, which the engine does not have.
  bool StartFileOperation(platform::UStringView fileName, int flags);
  // Writes "startline" and "firstlfname" after the kind's own attributes.
  void WriteLineAttributes(pugi::xml_node element) const;
  // Reads "filename", "startline" and "firstlfname" when present.
  void ReadCommonAttributes(pugi::xml_node element);

  CMVFieldTable m_records;
  platform::UString m_lastError;
};
