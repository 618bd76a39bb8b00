// Importing a data file into a record source on the user's request: the
// user picks the file (the engine's record sources have no file dialog),
// the records are read aside under a progress dialog and replace the
// source's only when the whole file was read.
#pragma once

class CMVDatabase;
class QWidget;

// Asks for the file with the source's file filter, reads it and, when that
// succeeded and was not cancelled, puts the records into the source (its
// file name becomes the chosen one). False, with the source as it was,
// when the user cancels the file choice or the progress, or the file
// cannot be read (the user is told why).
bool ImportRecordsFromChosenFile(CMVDatabase& source, QWidget* parent);
