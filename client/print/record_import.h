// Importing a data file into a record source on the user's request: the
// user picks the file (the engine's record sources have no file dialog),
// the records are read aside under a progress dialog and replace the
// source's only when the whole file was read.
#pragma once

class CMVDatabase;
class QWidget;

// How an import the user asked for ended.
enum class CTqzImportOutcome {
  // The records of the chosen file are the source's.
  kImported,
  // The user cancelled the file choice or the progress: nothing changed.
  kCancelled,
  // The chosen file gave no records to print: it cannot be read, is no text
  // in its encoding, opens a quote it never closes, or holds no record. The
  // user is told why; the source's records are as they were.
  kRefused,
};

// Asks for the file with the source's file filter, reads it and, when that
// succeeded with records and was not cancelled, puts the records into the
// source (its file name becomes the chosen one).
CTqzImportOutcome ImportRecordsFromChosenFile(CMVDatabase& source, QWidget* parent);
