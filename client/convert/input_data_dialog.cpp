#include "client/convert/input_data_dialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "engine/dialogs/dialog_host.h"

namespace {

constexpr int kDialogWidth = 309;
constexpr int kDialogHeight = 176;
constexpr int kFullAnchor = 100;
constexpr int kTabBlanks = 4;

}  // namespace

CInputDataDlg::CInputDataDlg(QWidget* parent) : CResizeDialog(parent) {
  setWindowTitle(QString::fromUtf16(u"配置XML"));
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  resize(DialogUnitsX(kDialogWidth), DialogUnitsY(kDialogHeight));
  m_labelControl = new QLabel(this);
  m_labelControl->setObjectName(QString::number(kIdLabel));
  PlaceInDialogUnits(m_labelControl, 7, 7, 295, 8);
  m_text = new QPlainTextEdit(this);
  m_text->setObjectName(QString::number(kIdText));
  m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The XML is indented with TABs: four blanks each keep it readable.
  m_text->setTabStopDistance(m_text->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * kTabBlanks);
  PlaceInDialogUnits(m_text, 7, 18, 295, 130);
  auto* ok = new QPushButton(QString::fromUtf16(u"确定"), this);
  ok->setObjectName(QString::number(kIdOk));
  PlaceInDialogUnits(ok, 198, 155, 50, 14);
  auto* cancel = new QPushButton(QString::fromUtf16(u"取消"), this);
  cancel->setObjectName(QString::number(kIdCancel));
  cancel->setAutoDefault(false);
  PlaceInDialogUnits(cancel, 252, 155, 50, 14);
  connect(ok, &QPushButton::clicked, this, &CInputDataDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  InitResizing();
  AddItem(m_text, {0, 0, kFullAnchor, kFullAnchor});
  AddItem(ok, {kFullAnchor, kFullAnchor, kFullAnchor, kFullAnchor});
  AddItem(cancel, {kFullAnchor, kFullAnchor, kFullAnchor, kFullAnchor});
}

void CInputDataDlg::OnInitDialog() {
  m_labelControl->setText(m_label);
  if (!m_caption.isEmpty()) setWindowTitle(m_caption);
  m_text->setPlainText(m_data);
  setWindowState(windowState() | Qt::WindowMaximized);
}

int CInputDataDlg::exec() {
  OnInitDialog();
  return CResizeDialog::exec();
}

void CInputDataDlg::OnOK() {
  m_data = m_text->toPlainText();
  accept();
}
