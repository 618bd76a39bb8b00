#include "client/print/print_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "client/common/background_calls.h"
#include "client/common/ui_services.h"
#include "client/core/global_info.h"
#include "client/document/data_source_factory.h"
#include "client/document/preview_bitmap.h"
#include "client/print/print_messages.h"
#include "client/print/record_import.h"
#include "client/recent/recent_helper.h"
#include "client/templates/template_messages.h"
#include "engine/api/korvane.h"
#include "engine/core/path_helpers.h"
#include "engine/data/engine_helpers.h"
#include "engine/records/record_source.h"
#include "engine/records/text_record_source.h"

using platform::UString;

namespace {

constexpr char16_t kCaption[] = u"标签打印";
constexpr char16_t kDataFileText[] = u"数据文件：";
// A printer the engine would not take (%1 its name): the template stays on
// its own printer.
constexpr char16_t kPrinterRefusedText[] =
    u"无法使用打印机“%1”打印标签，模板仍使用原来的打印机。请选择其他打印机。";
constexpr char16_t kSpoolerNotAnsweringText[] = u"打印服务没有响应，无法选择打印机“%1”。请稍后再试。";
constexpr char16_t kDataFileFormat[] = u"数据文件： %s";
constexpr char16_t kDataInfoText[] = u"数据信息：";
constexpr char16_t kDataInfoFormat[] = u"数据信息： 共 %d 条 , 第 %d 条";
// Without the service the dialog lists and prints the templates cached on
// this computer, and says so.
constexpr char16_t kOfflineText[] = u"离线：无法连接网络服务，模板取自本机缓存。";
constexpr char16_t kOfflineNothingCachedText[] = u"离线：无法连接网络服务，本机也没有缓存的模板。";
// The lines the print status always has room for: a print's end with the
// offline note below it, or a stopped queue and why.
constexpr int kStatusLines = 3;
// The smallest preview area, in pixels.
constexpr int kPreviewWidth = 420;
constexpr int kPreviewHeight = 260;

QString Text(const char16_t* text) {
  return QString::fromUtf16(text);
}

QString ToQString(const UString& text) {
  return QString::fromStdU16String(text);
}

bool IsEnterKey(const QKeyEvent& event) {
  return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

QPushButton* MakeButton(const char16_t* text, int id, QWidget* parent) {
  auto* button = new QPushButton(Text(text), parent);
  button->setObjectName(QString::number(id));
  // Enter belongs to the dialog, which moves between the prompts or prints.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

QLabel* MakeLabel(const QString& text, int id, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  if (id != 0) label->setObjectName(QString::number(id));
  return label;
}

QSpinBox* MakeCountBox(int id, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(QString::number(id));
  box->setRange(CTqzPrintDlg::kMinCount, CTqzPrintDlg::kMaxCount);
  box->setValue(CTqzPrintDlg::kMinCount);
  return box;
}

// The print list as the dialog reads it: from the service, else (offline)
// the member's templates in the local cache.
struct PrintListAnswer {
  std::vector<CTqzTemplateItem> templates;
  bool offline = false;
};

PrintListAnswer ReadPrintList(CQvkTemplateHelper& helper, std::int32_t user_id, bool offline) {
  PrintListAnswer answer;
  if (offline || !helper.GetUserTemplates(user_id, kListStateActive)) {
    answer.offline = true;
    helper.CachedTemplates(user_id);
  }
  answer.templates = std::move(helper.Templates());
  return answer;
}

// One template as the dialog fetches it: through the service and its cache,
// or (offline, or when the service does not answer) from the cache alone.
struct FetchAnswer {
  bool ok = false;
  bool from_cache = false;
  CTqzTemplateItem item;
};

FetchAnswer FetchForPrinting(CQvkTemplateHelper& helper, std::int32_t user_id, const UString& id,
                             CTqzTemplateItem item, bool offline) {
  FetchAnswer answer;
  if (!offline && helper.FetchTemplate(user_id, id, item, true)) {
    answer.ok = true;
    answer.item = std::move(item);
    return answer;
  }
  CTqzTemplateItem cached;
  if (helper.CacheGet(user_id, id, cached) && !cached.XML.empty()) {
    answer.ok = true;
    answer.from_cache = true;
    answer.item.XML = std::move(cached.XML);
  }
  return answer;
}

}  // namespace

CTqzPreviewFrame::CTqzPreviewFrame(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Box | QFrame::Sunken);
  setMinimumSize(kPreviewWidth, kPreviewHeight);
}

void CTqzPreviewFrame::SetImage(QImage image) {
  m_image = std::move(image);
  update();
}

void CTqzPreviewFrame::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  DrawPreviewBitmap(m_image, painter, contentsRect());
}

void CTqzPreviewFrame::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // A window dragged larger resizes the area many times: one image is
  // drawn for the size it has once those resizes are handled.
  if (m_resizePending || !m_resized) return;
  m_resizePending = true;
  QTimer::singleShot(0, this, [this] {
    m_resizePending = false;
    m_resized();
  });
}

CTqzPrintDlg::CTqzPrintDlg(CTqzGlobalInfo* info, const QString& preselected_id, QWidget* parent)
    : CResizeDialog(parent), m_info(info), m_preselectedId(preselected_id.toStdU16String()) {
  setObjectName("6000");
  setWindowTitle(Text(kCaption));
  CreateControls();
}

CTqzPrintDlg::~CTqzPrintDlg() {
  // The engine may still borrow the record source: its document goes first.
  m_document.Close();
  DropRecordSource();
}

void CTqzPrintDlg::CreateControls() {
  m_templateBox = new QComboBox(this);
  m_templateBox->setObjectName(QString::number(kIdTemplate));
  auto* top = new QHBoxLayout;
  top->addWidget(MakeLabel(Text(u"标签模板："), 0, this));
  top->addWidget(m_templateBox, 1);

  // Left: the preview with its size line and the prompts.
  auto* input_group = new QGroupBox(Text(u"输入变打印数据"), this);
  m_preview = new CTqzPreviewFrame(input_group);
  m_preview->setObjectName(QString::number(kIdPreview));
  m_preview->SetResizedHandler([this] { RefreshPreview(m_previewMark); });
  m_sizeText = MakeLabel(Text(u"标签信息"), kIdSizeText, input_group);
  m_sizeText->setAlignment(Qt::AlignCenter);
  auto* prompts = new QGridLayout;
  for (int i = 0; i < kPairCount; ++i) {
    m_prompts[static_cast<std::size_t>(i)] =
        MakeLabel(Text(u"提示%1：").arg(i), kFirstPromptId + i, input_group);
    m_prompts[static_cast<std::size_t>(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_prompts[static_cast<std::size_t>(i)]->hide();
    auto* edit = new QLineEdit(input_group);
    edit->setObjectName(QString::number(kFirstEditId + i));
    edit->hide();
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this, [this, i] { OnInputChanged(i); });
    m_edits[static_cast<std::size_t>(i)] = edit;
    prompts->addWidget(m_prompts[static_cast<std::size_t>(i)], i / 2, (i % 2) * 2);
    prompts->addWidget(edit, i / 2, (i % 2) * 2 + 1);
  }
  auto* input_layout = new QVBoxLayout(input_group);
  input_layout->addWidget(m_preview, 1);
  input_layout->addWidget(m_sizeText);
  input_layout->addLayout(prompts);

  // Right, above: printer, counts and the print and exit buttons.
  auto* print_group = new QGroupBox(Text(u"打印标签"), this);
  m_printerBox = new QComboBox(print_group);
  m_printerBox->setObjectName(QString::number(kIdPrinter));
  m_setupButton = MakeButton(u"设置", kIdPrinterSetup, print_group);
  m_quantity = MakeCountBox(kIdQuantity, print_group);
  m_copies = MakeCountBox(kIdCopies, print_group);
  m_quantity->installEventFilter(this);
  m_copies->installEventFilter(this);
  m_printButton = MakeButton(u"打印", kIdPrint, print_group);
  m_exitButton = MakeButton(u"退出", kIdExit, print_group);
  auto* print_layout = new QGridLayout(print_group);
  print_layout->addWidget(MakeLabel(Text(u"打印机："), 0, print_group), 0, 0);
  print_layout->addWidget(m_printerBox, 0, 1);
  print_layout->addWidget(m_setupButton, 0, 2);
  print_layout->addWidget(MakeLabel(Text(u"打印数量："), 0, print_group), 1, 0);
  print_layout->addWidget(m_quantity, 1, 1);
  print_layout->addWidget(MakeLabel(Text(u"拷贝："), 0, print_group), 2, 0);
  print_layout->addWidget(m_copies, 2, 1);
  print_layout->addWidget(m_printButton, 3, 1);
  print_layout->addWidget(m_exitButton, 3, 2);
  m_printStatus = MakeLabel(QString(), kIdPrintStatus, print_group);
  m_printStatus->setWordWrap(true);
  // Room for the longer messages (a stopped queue and why, a print's end with
  // the offline note below it): the layout would otherwise squeeze them.
  m_printStatus->setMinimumHeight(kStatusLines * m_printStatus->fontMetrics().lineSpacing());
  print_layout->addWidget(m_printStatus, 4, 0, 1, 3);

  // Right, below: the data file and its records.
  auto* data_group = new QGroupBox(Text(u"数据信息"), this);
  m_importButton = MakeButton(u"导入", kIdImport, data_group);
  m_dataFile = MakeLabel(Text(kDataFileText), kIdDataFile, data_group);
  m_dataInfo = MakeLabel(Text(kDataInfoText), kIdDataInfo, data_group);
  m_startRecord = new QLineEdit(data_group);
  m_startRecord->setObjectName(QString::number(kIdStartRecord));
  // Digits only, as a number edit takes them.
  m_startRecord->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_startRecord));
  m_firstButton = MakeButton(u"|<<", kIdFirstRecord, data_group);
  m_prevButton = MakeButton(u"<<", kIdPrevRecord, data_group);
  m_nextButton = MakeButton(u">>", kIdNextRecord, data_group);
  m_lastButton = MakeButton(u">>|", kIdLastRecord, data_group);
  m_gotoButton = MakeButton(u"转到", kIdGotoRecord, data_group);
  auto* data_layout = new QGridLayout(data_group);
  data_layout->addWidget(m_importButton, 0, 0);
  data_layout->addWidget(m_dataFile, 0, 1, 1, 4);
  data_layout->addWidget(m_dataInfo, 1, 0, 1, 5);
  data_layout->addWidget(MakeLabel(Text(u"起始记录："), 0, data_group), 2, 0);
  data_layout->addWidget(m_startRecord, 2, 1, 1, 3);
  data_layout->addWidget(m_gotoButton, 2, 4);
  data_layout->addWidget(m_firstButton, 3, 0);
  data_layout->addWidget(m_prevButton, 3, 1);
  data_layout->addWidget(m_nextButton, 3, 2);
  data_layout->addWidget(m_lastButton, 3, 3);

  auto* right = new QVBoxLayout;
  right->addWidget(print_group);
  right->addWidget(data_group);
  right->addStretch(1);
  auto* middle = new QHBoxLayout;
  middle->addWidget(input_group, 1);
  middle->addLayout(right);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle, 1);

  connect(m_templateBox, &QComboBox::activated, this, &CTqzPrintDlg::OnCbnSelchangeTemplate);
  connect(m_printerBox, &QComboBox::activated, this, &CTqzPrintDlg::OnCbnSelchangePrinter);
  connect(m_setupButton, &QPushButton::clicked, this, &CTqzPrintDlg::OnBnClickedPrinterSetup);
  connect(m_printButton, &QPushButton::clicked, this, &CTqzPrintDlg::OnBnClickedPrint);
  connect(m_exitButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_importButton, &QPushButton::clicked, this, &CTqzPrintDlg::OnBnClickedImportData);
  connect(m_firstButton, &QPushButton::clicked, this, &CTqzPrintDlg::OnBnClickedFirstRecord);
  connect(m_prevButton, &QPushButton::clicked, this, &CTqzPrintDlg::OnBnClickedPrevRecord);
  connect(m_nextButton, &QPushButton::clicked, this, &CTqzPrintDlg::OnBnClickedNextRecord);
  connect(m_lastButton, &QPushButton::clicked, this, &CTqzPrintDlg::OnBnClickedLastRecord);
  connect(m_gotoButton, &QPushButton::clicked, this, &CTqzPrintDlg::OnBnClickedGotoRecord);
}

QWidget* CTqzPrintDlg::control(int id) const {
  return findChild<QWidget*>(QString::number(id));
}

QString CTqzPrintDlg::ControlText(int id) const {
  if (auto* edit = qobject_cast<QLineEdit*>(control(id))) return edit->text();
  if (auto* label = qobject_cast<QLabel*>(control(id))) return label->text();
  return QString();
}

void CTqzPrintDlg::SetControlText(int id, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(control(id))) {
    edit->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(control(id))) {
    label->setText(text);
  }
}

void CTqzPrintDlg::ShowControl(int id, bool shown) {
  if (QWidget* widget = control(id)) widget->setVisible(shown);
}

void CTqzPrintDlg::OnInitDialog() {
  InitResizing();
  // The helper holds the state's provider lock for every web-service call:
  // the print log threads share that provider.
  m_helper.OpenCache(*m_info);
  if (m_document.FillPrinterCombo(*m_printerBox) > 0) m_printerBox->setCurrentIndex(0);
  m_quantity->setRange(kMinCount, kMaxCount);
  m_copies->setRange(kMinCount, kMaxCount);
  m_quantity->setValue(kMinCount);
  m_copies->setValue(kMinCount);
  const std::int32_t uid = m_info->m_userId;
  // Working offline for the saved member, the service is not asked at all.
  const bool offline = m_info->IsOffline();
  ShowRecord(0);
  // The list is read by a helper of its own, which outlives the dialog
  // when the user closes it first.
  WaitFor(true);
  const CTqzGlobalInfo* info = m_info;
  m_calls->Run<PrintListAnswer>(
      this,
      [info, uid, offline] {
        CQvkTemplateHelper helper;
        helper.OpenCache(*info);
        return ReadPrintList(helper, uid, offline);
      },
      [this](PrintListAnswer answer) {
        WaitFor(false);
        TakeTemplateList(std::move(answer.templates), answer.offline);
      });
}

void CTqzPrintDlg::WaitFor(bool start) {
  m_waiting += start ? 1 : -1;
  const bool busy = m_waiting > 0;
  m_templateBox->setEnabled(!busy);
  m_printButton->setEnabled(CanPrint());
  if (busy) {
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
  }
}

void CTqzPrintDlg::TakeTemplateList(std::vector<CTqzTemplateItem> templates, bool offline) {
  m_offline = offline;
  m_helper.Templates() = std::move(templates);
  const auto& list = m_helper.Templates();
  int preselected = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    m_templateBox->addItem(ToQString(list[i].Name), static_cast<int>(i));
    if (preselected < 0 && list[i].ID == m_preselectedId) preselected = static_cast<int>(i);
  }
  if (m_templateBox->count() > 0) m_templateBox->setCurrentIndex(std::max(preselected, 0));
  if (m_offline) m_printStatus->setText(Text(list.empty() ? kOfflineNothingCachedText : kOfflineText));
  // Nothing to print until a template opens.
  m_printButton->setEnabled(CanPrint());
  OnCbnSelchangeTemplate();
  ShowRecord(0);
}

QString CTqzPrintDlg::WithOfflineNote(const QString& text) const {
  if (!m_offline) return text;
  return text.isEmpty() ? Text(kOfflineText) : text + "\n" + Text(kOfflineText);
}

void CTqzPrintDlg::OnCbnSelchangeTemplate() {
  const int entry = m_templateBox->currentIndex();
  if (entry < 0) return;
  const int index = m_templateBox->itemData(entry).toInt();
  const auto& templates = m_helper.Templates();
  if (index < 0 || static_cast<std::size_t>(index) >= templates.size()) return;
  const CTqzTemplateItem& chosen = templates[static_cast<std::size_t>(index)];

  CTqzTemplateItem fetched;
  fetched.Group = chosen.Group;
  fetched.Link = chosen.Link;
  const std::int32_t uid = m_info->m_userId;
  const UString id = chosen.ID;
  const bool offline = m_offline;
  WaitFor(true);
  const CTqzGlobalInfo* info = m_info;
  m_calls->Run<FetchAnswer>(
      this,
      [info, uid, id, fetched, offline] {
        CQvkTemplateHelper helper;
        helper.OpenCache(*info);
        return FetchForPrinting(helper, uid, id, fetched, offline);
      },
      [this, index](FetchAnswer answer) {
        WaitFor(false);
        // The box names the template chosen now: the one open before is
        // never printed under its name. One that cannot be fetched leaves
        // none open, and says so.
        if (answer.ok) {
          OpenFetched(index, answer.item, answer.from_cache);
        } else {
          ShowNoTemplate(Text(kTemplateFetchFailedText));
        }
      });
}

void CTqzPrintDlg::OpenFetched(int index, const CTqzTemplateItem& fetched, bool from_cache) {
  // A template that only the cache could give: the service is gone.
  if (from_cache) m_offline = true;
  const auto& templates = m_helper.Templates();
  if (index < 0 || static_cast<std::size_t>(index) >= templates.size()) return;
  const CTqzTemplateItem& chosen = templates[static_cast<std::size_t>(index)];
  // Closing the previous document first ends the engine's borrowing of the
  // record source, which then goes below.
  if (!m_document.OpenTemplate(chosen.ID, fetched.XML)) {
    ShowNoTemplate(DamagedTemplateText(ToQString(chosen.Name)));
    return;
  }
  m_selected = index;
  m_templateNote.clear();
  if (!m_document.missing_printer().empty()) {
    // Never a print to another printer than the template's without a word.
    m_templateNote = MissingPrinterText(ToQString(chosen.Name), ToQString(m_document.missing_printer()),
                                        ToQString(m_document.GetPrinterName()));
    UiServices().ShowWarning(this, m_templateNote);
  }
  RefreshPreview(0);
  m_document.SelectDocumentPrinter(*m_printerBox);
  m_document.BuildInputControls(*this);
  FocusFirstInput();
  m_sizeText->setText(ToQString(m_document.GetSizeText()));

  UString definition;
  KVZGetDatabaseInfoW(m_document.handle(), definition);
  DropRecordSource();
  if (!definition.empty()) m_recordSource = CreateDatabaseFromXml(definition);
  ShowRecord(0);
  ShowPrintState();
}

void CTqzPrintDlg::ShowNoTemplate(const QString& why) {
  // No document, so nothing of the template before is shown, printed,
  // logged or listed as recent.
  m_document.Close();
  m_selected = -1;
  m_templateNote.clear();
  DropRecordSource();
  RefreshPreview(0);
  m_document.BuildInputControls(*this);
  m_sizeText->clear();
  ShowRecord(0);
  m_printButton->setEnabled(CanPrint());
  m_printStatus->setText(WithOfflineNote(why));
  UiServices().ShowWarning(this, why);
}

void CTqzPrintDlg::ShowPrintState() {
  m_printButton->setEnabled(CanPrint());
  QString text = m_templateNote;
  // A template that prints records has nothing to print until a data file
  // gave some.
  if (NeedsRecords()) text += (text.isEmpty() ? QString() : QString("\n")) + ImportRecordsFirstText();
  m_printStatus->setText(WithOfflineNote(text));
}

bool CTqzPrintDlg::NeedsRecords() const {
  return m_document.is_open() && m_recordSource != nullptr && RecordCount() == 0;
}

void CTqzPrintDlg::RefuseRecords() {
  // The engine lets go of the records before they go, and its data fields
  // are emptied through one empty record: neither the preview nor a print
  // shows a record of the file imported before.
  const int handle = m_document.handle();
  if (m_sourceLentTo > 0 && m_sourceLentTo == handle) {
    CMVTextDatabase blank;
    blank.Records().AddRow();
    KVZSetMVDatabase(handle, &blank, 0);
    KVZSetMVDatabasePos(handle, 1);
    KVZSetMVDatabase(handle, nullptr, 0);
  }
  m_sourceLentTo = 0;
  CMVFieldTable none;
  m_recordSource->Records().Swap(none);
  m_recordSource->m_currentRecord = 0;
  m_dataFile->setText(Text(kDataFileText));
  // Nothing to print until a file gives records or another template is
  // chosen.
  ShowRecord(0);
  RefreshPreview(0);
  ShowPrintState();
}

bool CTqzPrintDlg::CanPrint() const {
  return m_waiting == 0 && m_document.is_open() && !NeedsRecords();
}

void CTqzPrintDlg::DropRecordSource() {
  // The document the source is lent to lets go of it before it is deleted;
  // a document closed since has let go already.
  if (m_sourceLentTo > 0 && m_sourceLentTo == m_document.handle()) {
    KVZSetMVDatabase(m_sourceLentTo, nullptr, 0);
  }
  m_sourceLentTo = 0;
  m_recordSource.reset();
  m_dataFile->setText(Text(kDataFileText));
}

void CTqzPrintDlg::OnCbnSelchangePrinter() {
  const int entry = m_printerBox->currentIndex();
  if (entry < 0) return;
  const std::u16string name = m_printerBox->itemText(entry).toStdU16String();
  const int chosen = m_document.is_open() ? KVZSetPrinterNameW(m_document.handle(), name.c_str()) : KVZ_OK;
  if (chosen != KVZ_OK) {
    // The document keeps its printer, and the box shows that one again:
    // a refused choice is never printed to under another name.
    const QString text = chosen == KVZ_ERR_SPOOLER_NOT_ANSWERING
                             ? QString::fromUtf16(kSpoolerNotAnsweringText).arg(m_printerBox->itemText(entry))
                             : QString::fromUtf16(kPrinterRefusedText).arg(m_printerBox->itemText(entry));
    m_document.SelectDocumentPrinter(*m_printerBox);
    UiServices().ShowWarning(this, text);
    return;
  }
  // Another printer may change the label format.
  m_sizeText->setText(ToQString(m_document.GetSizeText()));
}

void CTqzPrintDlg::OnBnClickedPrinterSetup() {
  const int entry = m_printerBox->currentIndex();
  if (entry < 0) return;
  const std::u16string name = m_printerBox->itemText(entry).toStdU16String();
  KVZSetPrinterNameW(m_document.handle(), name.c_str());
  KVZPrinterProperties(m_document.handle(), reinterpret_cast<const void*>(winId()));
}

int CTqzPrintDlg::RecordCount() const {
  return m_recordSource ? m_recordSource->Records().GetRowCount() : 0;
}

void CTqzPrintDlg::OnBnClickedPrint() {
  if (!CanPrint()) return;
  int quantity = m_quantity->value();
  const int copies = m_copies->value();
  const int count = RecordCount();
  if (count > 0) {
    // The last record is the last label: the quantity is cut to the records
    // left from the current one, so the engine and this dialog end on the
    // same record.
    const int current = m_recordSource->m_currentRecord;
    if (count < quantity + current) {
      quantity = count - current;
      m_quantity->setValue(quantity);
    }
  }
  const QString printer = ToQString(m_document.GetPrinterName());
  const bool printed = m_document.Print(quantity, copies);
  FocusFirstInput();
  // A queue that refuses jobs fails the print, and one that is stopped
  // takes the job and holds it: either way the user is told what the
  // scheduler says of it. A spooler that did not answer is not asked again.
  const int result = m_document.last_print_result();
  // A template whose own data did not load prints nothing: the printer was
  // never asked, and the data's reason is the reason.
  const UString data_error = printed ? UString() : m_document.DataLoadError();
  const CTqzQueueReport queue =
      (printed || result == KVZ_ERR_PRINT) && data_error.empty() ? AskQueueState(printer) : CTqzQueueReport();
  if (!printed) {
    const QString why = data_error.empty()
                            ? PrintFailureText(result, printer, queue, ToQString(m_document.GetPrintError()))
                            : DataNotLoadedText(data_error);
    m_printStatus->setText(why);
    UiServices().ShowWarning(this, why);
    return;
  }
  const QString sent = PrintSentText(quantity * copies, printer, queue.state);
  m_printStatus->setText(WithOfflineNote(sent));
  if (queue.state && queue.state->stopped) UiServices().ShowWarning(this, sent);
  if (count > 0) {
    // The engine moved its own record on by the same quantity.
    ShowRecord(std::min(m_recordSource->m_currentRecord + quantity, count - 1));
  } else {
    RefreshPreview(0);
  }
  OnPrinted(m_document.template_id(), m_document.GetPrinterName(), quantity, copies);
}

void CTqzPrintDlg::OnPrinted(const UString& template_id, const UString& printer_name, int quantity,
                             int copies) {
  const std::int32_t uid = m_info->m_userId;
  UString xml;
  KVZGetDocumentXMLCPPW(m_document.handle(), xml);
  // The cache keeps the template as printed: serial numbers and typed
  // values continue from here next time.
  m_helper.CacheSaveXml(uid, template_id, xml);
  m_info->QueuePrintLog(template_id, printer_name, quantity * copies);

  const auto& templates = m_helper.Templates();
  if (m_selected < 0 || static_cast<std::size_t>(m_selected) >= templates.size()) return;
  const CTqzTemplateItem& selected = templates[static_cast<std::size_t>(m_selected)];
  CTqzRecentItem recent;
  recent.m_title = selected.Name;
  recent.SetTemplateId(selected.ID);
  recent.m_updateTime = GetNowText();
  TheRecentHelper().Add(uid, recent);
}

int CTqzPrintDlg::ShownInputCount() const {
  return std::min(static_cast<int>(m_document.input_items().size()), static_cast<int>(kPairCount));
}

int CTqzPrintDlg::InputIndexOf(const QObject* widget) const {
  for (int i = 0; i < kPairCount; ++i) {
    if (m_edits[static_cast<std::size_t>(i)] == widget) return i;
  }
  return -1;
}

void CTqzPrintDlg::FocusFirstInput() {
  if (!m_document.input_items().empty()) {
    m_edits[0]->setFocus();
  } else {
    m_quantity->setFocus();
  }
}

void CTqzPrintDlg::OnBnClickedOk() {
  // The counts lead on to the print button: Enter pressed twice there
  // prints once.
  if (m_quantity->isAncestorOf(focusWidget()) || focusWidget() == m_quantity) {
    m_copies->setFocus();
    return;
  }
  if (m_copies->isAncestorOf(focusWidget()) || focusWidget() == m_copies) {
    m_printButton->setFocus();
    return;
  }
  if (!m_printButton->isEnabled()) return;
  const int index = InputIndexOf(focusWidget());
  const int shown = ShownInputCount();
  if (index < 0 || index >= shown) {
    OnBnClickedPrint();
    return;
  }
  m_document.SetVariable(*this, kFirstEditId + index);
  RefreshPreview(0);
  if (index < shown - 1) {
    m_edits[static_cast<std::size_t>(index) + 1]->setFocus();
  } else {
    m_quantity->setFocus();
  }
}

void CTqzPrintDlg::showEvent(QShowEvent* event) {
  CResizeDialog::showEvent(event);
  if (m_initialised) return;
  m_initialised = true;
  OnInitDialog();
}

void CTqzPrintDlg::keyPressEvent(QKeyEvent* event) {
  if (IsEnterKey(*event)) {
    // A key held down (or stuck) repeats its press: only the press itself
    // counts, so it moves on once or prints once, never label after label.
    // The window system marks a repeat, or sends it as a release and a press
    // at the same instant; a busy program may read the two apart and take
    // them for a new press, which the shared time still tells.
    const bool repeated =
        event->isAutoRepeat() || (m_enterReleasedAt != 0 && event->timestamp() == m_enterReleasedAt);
    if (!repeated) OnBnClickedOk();
    return;
  }
  CResizeDialog::keyPressEvent(event);
}

void CTqzPrintDlg::keyReleaseEvent(QKeyEvent* event) {
  if (IsEnterKey(*event) && !event->isAutoRepeat()) m_enterReleasedAt = event->timestamp();
  CResizeDialog::keyReleaseEvent(event);
}

bool CTqzPrintDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    const int index = InputIndexOf(watched);
    if (index >= 0) {
      OnInputFocused(index);
    } else if (watched == m_quantity) {
      m_quantity->selectAll();
      RefreshPreview(0);
    } else if (watched == m_copies) {
      m_copies->selectAll();
    }
  }
  return CResizeDialog::eventFilter(watched, event);
}

void CTqzPrintDlg::OnInputChanged(int index) {
  // Only what the user types counts: text the dialog puts into an edit
  // without the focus changes no variable.
  if (!m_edits[static_cast<std::size_t>(index)]->hasFocus()) return;
  m_document.SetVariable(*this, kFirstEditId + index);
  const auto& items = m_document.input_items();
  RefreshPreview(
      static_cast<std::size_t>(index) < items.size() ? items[static_cast<std::size_t>(index)]->m_varId : 0);
}

void CTqzPrintDlg::OnInputFocused(int index) {
  m_edits[static_cast<std::size_t>(index)]->selectAll();
  const auto& items = m_document.input_items();
  RefreshPreview(
      static_cast<std::size_t>(index) < items.size() ? items[static_cast<std::size_t>(index)]->m_varId : 0);
}

void CTqzPrintDlg::RefreshPreview(int mark_id) {
  m_previewMark = mark_id;
  m_preview->SetImage(RenderDocumentPreview(m_document.handle(), m_preview->contentsRect().size(), mark_id));
}

void CTqzPrintDlg::OnBnClickedImportData() {
  if (!m_recordSource) return;
  const CTqzImportOutcome outcome = ImportRecordsFromChosenFile(*m_recordSource, this);
  if (outcome == CTqzImportOutcome::kCancelled) return;
  // Enter goes on from the prompts and counts as after choosing a
  // template; pressed on the import button it would print at once.
  FocusFirstInput();
  if (outcome == CTqzImportOutcome::kRefused) {
    RefuseRecords();
    return;
  }
  if (m_document.is_open()) {
    // Lent, not given: this dialog keeps the source and deletes it.
    KVZSetMVDatabase(m_document.handle(), m_recordSource.get(), 0);
    m_sourceLentTo = m_document.handle();
    KVZSetMVDatabasePos(m_document.handle(), 1);
  }
  m_recordSource->m_currentRecord = 0;
  m_dataFile->setText(
      ToQString(platform::Format(kDataFileFormat, GetFileNamePart(m_recordSource->m_fileName).c_str())));
  ShowRecord(0);
  ShowPrintState();
}

void CTqzPrintDlg::ShowRecord(int position) {
  const int count = RecordCount();
  const bool records = count > 0;
  // A template without a data connection has nothing to import into.
  m_importButton->setEnabled(m_recordSource != nullptr);
  for (QWidget* widget : {static_cast<QWidget*>(m_firstButton), static_cast<QWidget*>(m_prevButton),
                          static_cast<QWidget*>(m_lastButton), static_cast<QWidget*>(m_nextButton),
                          static_cast<QWidget*>(m_gotoButton), static_cast<QWidget*>(m_startRecord)}) {
    widget->setEnabled(records);
  }
  if (!m_recordSource) {
    m_dataInfo->setText(Text(kDataInfoText));
    m_startRecord->clear();
    return;
  }
  if (!records) {
    m_dataInfo->setText(ToQString(platform::Format(kDataInfoFormat, 0, 0)));
    m_startRecord->setText("0");
    return;
  }
  m_recordSource->m_currentRecord = position;
  m_startRecord->setText(QString::number(position + 1));
  m_dataInfo->setText(ToQString(platform::Format(kDataInfoFormat, count, position + 1)));
  m_firstButton->setEnabled(position > 0);
  m_prevButton->setEnabled(position > 0);
  m_lastButton->setEnabled(position < count - 1);
  m_nextButton->setEnabled(position < count - 1);
  RefreshPreview(0);
}

void CTqzPrintDlg::MoveToRecord(int position) {
  m_recordSource->m_currentRecord = position;
  if (m_document.is_open()) KVZSetMVDatabasePos(m_document.handle(), position + 1);
  ShowRecord(position);
}

void CTqzPrintDlg::OnBnClickedFirstRecord() {
  if (RecordCount() > 0 && m_recordSource->m_currentRecord > 0) MoveToRecord(0);
}

void CTqzPrintDlg::OnBnClickedPrevRecord() {
  if (RecordCount() > 0 && m_recordSource->m_currentRecord > 0)
    MoveToRecord(m_recordSource->m_currentRecord - 1);
}

void CTqzPrintDlg::OnBnClickedNextRecord() {
  const int count = RecordCount();
  if (count > 0 && m_recordSource->m_currentRecord < count - 1)
    MoveToRecord(m_recordSource->m_currentRecord + 1);
}

void CTqzPrintDlg::OnBnClickedLastRecord() {
  const int count = RecordCount();
  if (count > 0 && m_recordSource->m_currentRecord < count - 1) MoveToRecord(count - 1);
}

void CTqzPrintDlg::OnBnClickedGotoRecord() {
  const int count = RecordCount();
  if (count <= 0) return;
  bool ok = false;
  const int wanted = m_startRecord->text().toInt(&ok);
  if (ok && wanted >= 1 && wanted <= count) MoveToRecord(wanted - 1);
}
