#include "client/print/record_import.h"

#include <QProgressDialog>
#include <QString>

#include "client/common/ui_services.h"
#include "client/print/print_messages.h"
#include "engine/records/record_source.h"

namespace {

// The file choosers' caption and filters by source kind.
constexpr char16_t kOpenCaption[] = u"打开";
constexpr char16_t kTextFilter[] = u"文本文件(*.txt *.csv)";
constexpr char16_t kWorkbookFilter[] = u"EXCEL文件(*.xls *.xlsx)";
constexpr char16_t kCancelText[] = u"取消";
constexpr int kFullPercent = 100;

// Whether a record of the table holds a value.
bool HoldsAnyValue(const CMVFieldTable& table) {
  for (int r = 0; r < table.GetRowCount(); ++r) {
    for (const CMVField& field : table.GetRow(r)->fields) {
      if (!field.GetValueText().empty()) return true;
    }
  }
  return false;
}

}  // namespace

CTqzImportOutcome ImportRecordsFromChosenFile(CMVDatabase& source, QWidget* parent) {
  const QString filter =
      QString::fromUtf16(source.m_kind == CMVDatabase::kSheet ? kWorkbookFilter : kTextFilter);
  const QString chosen = UiServices().ChooseOpenFile(parent, QString::fromUtf16(kOpenCaption), filter,
                                                     QString::fromStdU16String(source.m_fileName));
  if (chosen.isEmpty()) return CTqzImportOutcome::kCancelled;

  QProgressDialog progress(QString(), QString::fromUtf16(kCancelText), 0, kFullPercent, parent);
  progress.setWindowModality(Qt::WindowModal);
  const RecordProgress report = [&progress](int, int percent) {
    progress.setValue(percent);
    return !progress.wasCanceled();
  };
  // Read aside: a cancelled read keeps the rows read so far, which must not
  // replace the records the source holds.
  CMVFieldTable table;
  const bool read = source.ImportFile(chosen.toStdU16String(), &table, &report, CMVDatabase::kAllRows, 0);
  if (!read) {
    UiServices().ShowWarning(parent, ImportFailureText(chosen, source));
    return CTqzImportOutcome::kRefused;
  }
  if (progress.wasCanceled()) return CTqzImportOutcome::kCancelled;
  // A file of nothing but empty lines has no record to print either.
  if (!HoldsAnyValue(table)) {
    UiServices().ShowWarning(parent, NoRecordsText(chosen));
    return CTqzImportOutcome::kRefused;
  }
  source.Records().Swap(table);
  return CTqzImportOutcome::kImported;
}
