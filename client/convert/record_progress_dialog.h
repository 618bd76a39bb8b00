// The progress of a long import or export of the converter: a dialog over
// its owner that counts the rows and the percentage done and lets the user
// stop (an import keeps the rows read so far, an export keeps the old
// file). It shows only when the work takes a while.
#pragma once

#include <QPointer>
#include <QProgressDialog>
#include <memory>

#include "engine/records/record_source.h"

class CTqzRecordProgressDialog {
 public:
  // A progress of an import (`import`) or of an export over the owner;
  // without an owner nothing is shown.
  CTqzRecordProgressDialog(QWidget* owner, bool import);
  ~CTqzRecordProgressDialog();
  CTqzRecordProgressDialog(const CTqzRecordProgressDialog&) = delete;
  CTqzRecordProgressDialog& operator=(const CTqzRecordProgressDialog&) = delete;

  // The callback the record source reports to; null without an owner.
  const RecordProgress* Progress() const { return m_dialog != nullptr ? &m_progress : nullptr; }

 private:
  // Shows the rows and percentage; false once the user stopped.
  bool Report(int rows, int percent);

  bool m_import;
  std::unique_ptr<QProgressDialog> m_dialog;
  RecordProgress m_progress;
};
