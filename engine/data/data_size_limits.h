// How large a data file and one field of it may be. A data file names its
// own size only loosely: a few megabytes of line breaks are millions of
// records, and a workbook of a few kilobytes can inflate to gigabytes of
// cell text (one long shared string used by every cell). Reading stops at
// these limits with a reason instead of filling memory; the records read
// from one file may also take, apart from their text, as much memory as the
// file limit allows the file itself. A database a table is read from gets a
// time to answer in, so that a server that says nothing or a table locked by
// another session ends the read with a reason instead of holding the caller.
// The user's profile may change them:
//
//   [Data]
//   MaxFileMiB=256
//   MaxFieldKiB=1024
//   DatabaseTimeout=30
#pragma once

#include <cstddef>
#include <string>

#include "platform/text/ustring.h"

inline constexpr char16_t kDataLimitsSection[] = u"Data";
inline constexpr char16_t kMaxFileMiBValue[] = u"MaxFileMiB";
inline constexpr char16_t kMaxFieldKiBValue[] = u"MaxFieldKiB";
inline constexpr int kDefaultMaxFileMiB = 256;
inline constexpr int kDefaultMaxFieldKiB = 1024;
// The largest values the profile may set: a file's texts are counted in
// 32-bit offsets.
inline constexpr int kLargestMaxFileMiB = 2047;
inline constexpr int kLargestMaxFieldKiB = kLargestMaxFileMiB * 1024;
// Seconds a database may take to answer: to connect, to run the statement
// that reads a table, to send its rows.
inline constexpr char16_t kDatabaseTimeoutValue[] = u"DatabaseTimeout";
inline constexpr int kDefaultDatabaseTimeout = 30;
inline constexpr int kLargestDatabaseTimeout = 3600;

struct DataSizeLimits {
  // The largest data file read, in bytes; a workbook's cells may hold as
  // much text in all (counted as UTF-16, two bytes a unit).
  std::size_t fileBytes = static_cast<std::size_t>(kDefaultMaxFileMiB) << 20;
  // The largest text of one field or cell, in bytes of its UTF-8 (the
  // bytes of a UTF-8 or ASCII data file, or of a workbook's XML).
  std::size_t fieldBytes = static_cast<std::size_t>(kDefaultMaxFieldKiB) << 10;

  // The file limit as units of UTF-16 text.
  std::size_t FileUnits() const { return fileBytes / sizeof(char16_t); }
  // Whether a field's text fits the field limit.
  bool FieldFits(platform::UStringView text) const;
  // Why a file or a field is refused, naming the setting that allows more.
  platform::UString FileTooLarge(platform::UStringView what) const;
  platform::UString FieldTooLarge(platform::UStringView what) const;
  // Why the records of a file are refused: apart from their text they would
  // take more memory than the file limit.
  platform::UString RecordsTooLarge(platform::UStringView what) const;
};

// The memory the records of one data file take apart from their text (rows,
// fields, line offsets), counted while they are read. The text is bounded
// by the file's size, but every record and field costs a few dozen bytes
// held however short it is: a file of nothing but separators or line
// breaks, well within the file limit, would otherwise take tens of times
// its size. This bookkeeping may take as much as the file limit.
class RecordMemoryBudget {
 public:
  explicit RecordMemoryBudget(const DataSizeLimits& limits) : m_left(limits.fileBytes) {}

  // Counts `bytes` more; false once the records take more than the file
  // limit.
  bool Take(std::size_t bytes) {
    if (bytes > m_left) {
      m_left = 0;
      return false;
    }
    m_left -= bytes;
    return true;
  }

 private:
  std::size_t m_left;
};

// The limits the user's profile sets; a value that is missing, zero or
// negative keeps the default, and one above the largest is taken as it.
DataSizeLimits ConfiguredDataSizeLimits();

// The seconds the profile gives a database to answer; a value that is
// missing, zero or negative keeps the default, and one above the largest is
// taken as it.
int ConfiguredDatabaseTimeout();
// Why a read of a database ended: it did not answer within `seconds`,
// naming the setting that allows more.
platform::UString DatabaseTimeoutReason(int seconds);

// Checks the size of the regular file at path against the file limit; false
// with the reason when it is larger. A file whose size cannot be read
// passes: opening it fails with a reason of its own.
bool CheckDataFileSize(const std::string& path, platform::UStringView shown, const DataSizeLimits& limits,
                       platform::UString& reason);
