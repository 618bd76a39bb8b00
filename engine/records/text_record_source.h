// The record source of delimited text files: one record per line, a blank
// line none (in the mode with quotes a quoted field may hold line breaks),
// fields split at one separator byte. A file is read in the encoding DetectTextEncoding finds
// (UTF-8 with or without a byte-order mark, UTF-16 by its mark, else the ANSI
// code page) and written in the encoding the source holds, the one of the
// file read last.
#pragma once

#include <string>
#include <vector>

#include "engine/data/text_encoding.h"
#include "engine/records/delimited_line.h"
#include "engine/records/record_source.h"

class CTextDataFile;

class CMVTextDatabase : public CMVDatabase {
 public:
  // Field modes: 0 separator only, 1 separator with text values quoted.
  static constexpr std::int32_t kSeparatorOnly = 0;
  static constexpr std::int32_t kSeparatorAndQuotes = 1;
  // The longest record an import accepts; a longer one (an unclosed quote
  // running through a huge file, a file that is no text) fails the import
  // instead of growing without bound.
  static constexpr std::size_t kMaxRecordBytes = 1u << 20;

  // Why the last import failed, for a host that tells the user in its own
  // words: a field that is no text (a control character, or bytes that are
  // no character of the file's encoding), a quote never closed, or another
  // reason (LastError says which).
  enum class ImportFailure { kNone, kNotText, kOpenQuote, kOther };

  CMVTextDatabase() { m_kind = kText; }

  // Reads a regular file in the encoding found in it, which becomes the
  // source's encoding (m_encoding) when the read succeeds. A file that is
  // no text fails: a field with a control character other than a tab or a
  // line break, or bytes that are no character of its encoding. In the mode
  // without quotes a field that begins with a quote and holds no other
  // fails too: the file quotes its values, and reading it without would
  // split them at their separators and line breaks. The records go
  // into a table of their own first and replace the target's only when the
  // whole file was read (or the progress callback stopped the read): any
  // failure leaves the target's rows, the file name and the settings as
  // they were. Apart from their text, the records may take as much memory
  // as the profile lets a data file be large; a file whose records would
  // take more (millions of separators or line breaks, each a field or a
  // record) fails with the reason as soon as they do.
  bool ImportFile(platform::UStringView fileName, CMVFieldTable* table, const RecordProgress* progress,
                  int maxRows, int flags) override;
  // Writes the records in the source's encoding (a UTF-16 file as UTF-16
  // little-endian, plain ASCII as UTF-8), with its byte-order mark where it
  // has one, "\r\n" after each line, into a new file that replaces the named
  // one only when complete. Fails, with the old file kept, when a value has
  // a character the ANSI code page cannot hold, a write fails or the
  // progress callback stops it.
  bool Export(platform::UStringView fileName, const CMVFieldTable* table, const RecordProgress* progress,
              const CMVDatabaseFieldList* mapping, int flags) override;
  // "filename", "fieldtype", "comparechar", "startline", "firstlfname".
  bool ReadDefinition(pugi::xml_node element) override;
  bool WriteDefinition(pugi::xml_document& document, pugi::xml_node element) override;

  std::int32_t m_fieldMode = kSeparatorOnly;
  // The separator's character code, one byte.
  std::int32_t m_separator = '\t';
  std::vector<std::int32_t> m_values;  // kept empty
  // The encoding of the file read last, and of the files written. The ANSI
  // code page until a file is read.
  TextEncoding m_encoding = TextEncoding::kAnsi;

  ImportFailure import_failure() const { return m_importFailure; }

 private:
  DelimitedFormat Format(TextEncoding encoding) const;
  // Reads the records of the open file `fd` into `table`; false (with the
  // reason, or an empty reason when the file cannot be read).
  bool ReadRecords(int fd, TextEncoding encoding, CMVFieldTable& table, const RecordProgress* progress,
                   int maxRows);
  // Writes the header and the records; false with the reason.
  bool WriteRecords(CTextDataFile& file, const CMVFieldTable& table, const RecordProgress* progress,
                    const CMVDatabaseFieldList* mapping);
  // The bytes of one line from the values, in the source's encoding (UTF-8
  // for UTF-16, which WriteRecords widens); false when a value cannot be
  // written in the ANSI code page.
  bool BuildLine(const std::vector<const CMVField*>& fields, const std::vector<platform::UString>& defaults,
                 std::string& line);

  ImportFailure m_importFailure = ImportFailure::kNone;
};
