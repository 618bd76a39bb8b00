#include "client/convert/record_progress_dialog.h"

#include "platform/text/ustring.h"

namespace {

constexpr int kFullPercent = 100;

}  // namespace

CTqzRecordProgressDialog::CTqzRecordProgressDialog(QWidget* owner, bool import) : m_import(import) {
  if (owner == nullptr) return;
  m_dialog = std::make_unique<QProgressDialog>(owner);
  m_dialog->setWindowTitle(QString::fromUtf16(import ? u"导入数据" : u"导出数据"));
  m_dialog->setLabelText(QString::fromUtf16(import ? u"导入数据文件" : u"导出数据文件"));
  m_dialog->setWindowModality(Qt::WindowModal);
  m_dialog->setRange(0, kFullPercent);
  m_dialog->setAutoClose(false);
  m_dialog->setAutoReset(false);
  m_progress = [this](int rows, int percent) { return Report(rows, percent); };
}

CTqzRecordProgressDialog::~CTqzRecordProgressDialog() = default;

bool CTqzRecordProgressDialog::Report(int rows, int percent) {
  if (m_dialog->wasCanceled()) {
    m_dialog->setLabelText(QString::fromUtf16(u"用户中止接收操作..."));
    return false;
  }
  const platform::UString line = m_import ? platform::Format(u"导入 %d 行数据， 完成 %d %%", rows, percent)
                                          : platform::Format(u"导出 %d 行数据， 完成 %d %%", rows, percent);
  m_dialog->setLabelText(QString::fromUtf16(m_import ? u"导入数据文件" : u"导出数据文件") + "\n" +
                         QString::fromStdU16String(line));
  m_dialog->setValue(percent);
  return !m_dialog->wasCanceled();
}
