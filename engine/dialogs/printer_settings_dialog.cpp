/*
 * Shows one row per option the spooler offers for the document's printer: the option's name and a
 * combo box of its values. Each box starts on the value kept in the document, else on the option's
 * default. m_boxes stays index-aligned with m_options, and OnOK and OptionBox both rely on that.
 * OK merges the changed or previously kept options into the document's kept list through
 * CDialogEngine. ShowPrinterProperties reads the options first and shows nothing when they cannot
 * be read.
 */
#include "engine/dialogs/printer_settings_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "engine/core/result_codes.h"
#include "engine/dialogs/dialog_host.h"
#include "engine/dialogs/dialog_module.h"

namespace {

// Layout in dialog units: one row per option (its name staying left, its
// list stretching with the dialog), the buttons below at the right.
constexpr int kMargin = 7;
constexpr int kRowHeight = 14, kRowStep = 18;
constexpr int kNameWidth = 90, kBoxWidth = 160;
constexpr CResizeDialog::Anchors kStayLeft{0, 0, 0, 0};
constexpr CResizeDialog::Anchors kStretchAcross{0, 0, 100, 0};
constexpr int kButtonWidth = 53, kButtonHeight = 18, kButtonGap = 6;
constexpr CResizeDialog::Anchors kStayBottomRight{100, 100, 100, 100};

}  // namespace

CPrinterSettingsDlg::CPrinterSettingsDlg(CDialogEngine& engine, CMVDocument& document,
                                         std::vector<platform::DestinationOption> options, QWidget* parent)
    : CResizeDialog(parent), m_engine(engine), m_document(document), m_options(std::move(options)) {
  setSizeGripEnabled(true);
  setWindowTitle(QString::fromStdU16String(m_engine.PrinterName(document)) + QString::fromUtf16(u" 属性"));
  const JobOptionList kept = m_engine.KeptOptions(document);
  int y = kMargin;
  for (const platform::DestinationOption& option : m_options) {
    auto* name = new QLabel(QString::fromStdString(option.name), this);
    name->setGeometry(DialogUnitsX(kMargin), DialogUnitsY(y), DialogUnitsX(kNameWidth),
                      DialogUnitsY(kRowHeight));
    auto* box = new QComboBox(this);
    box->setGeometry(DialogUnitsX(kMargin + kNameWidth), DialogUnitsY(y), DialogUnitsX(kBoxWidth),
                     DialogUnitsY(kRowHeight));
    std::string shown = option.default_value;
    // The loop does not stop at a match, so the last kept entry with this name decides the
    // starting value.
    for (const auto& [kept_name, kept_value] : kept) {
      if (kept_name == option.name) shown = kept_value;
    }
    // labels[i] is read for every value index, so labels must be at least as long as values. If no
    // value matches, the box stays on its first item.
    for (std::size_t i = 0; i < option.values.size(); ++i) {
      box->addItem(QString::fromStdString(option.labels[i]), QString::fromStdString(option.values[i]));
      if (option.values[i] == shown) box->setCurrentIndex(static_cast<int>(i));
    }
    m_boxes.push_back(box);
    AddItem(name, kStayLeft);
    AddItem(box, kStretchAcross);
    y += kRowStep;
  }
  // With no options, a note takes the first row, so the buttons still sit below a row.
  if (m_options.empty()) {
    auto* none = new QLabel(QString::fromUtf16(u"此打印机没有可设置的选项。"), this);
    none->setGeometry(DialogUnitsX(kMargin), DialogUnitsY(y), DialogUnitsX(kNameWidth + kBoxWidth),
                      DialogUnitsY(kRowHeight));
    y += kRowStep;
  }
  const int width = kMargin * 2 + kNameWidth + kBoxWidth;
  // For example, with two options y = 7 + 2 × 18 = 43, which gives 264 × 68 units.
  const int height = y + kButtonHeight + kMargin;
  resize(DialogUnitsX(width), DialogUnitsY(height));
  m_ok = new QPushButton(QString::fromUtf16(u"确定"), this);
  m_cancel = new QPushButton(QString::fromUtf16(u"取消"), this);
  // With the 264-unit width, Cancel starts at 204 and OK at 204 − 6 − 53 = 145.
  const int cancel_x = width - kMargin - kButtonWidth;
  m_cancel->setGeometry(DialogUnitsX(cancel_x), DialogUnitsY(y), DialogUnitsX(kButtonWidth),
                        DialogUnitsY(kButtonHeight));
  m_ok->setGeometry(DialogUnitsX(cancel_x - kButtonGap - kButtonWidth), DialogUnitsY(y),
                    DialogUnitsX(kButtonWidth), DialogUnitsY(kButtonHeight));
  m_ok->setDefault(true);
  AddItem(m_ok, kStayBottomRight);
  AddItem(m_cancel, kStayBottomRight);
  connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  InitResizing();
}

void CPrinterSettingsDlg::OnOK() {
  // Kept are the options the user moved off the queue's default, and those
  // kept before: an option left alone stays the page format's or the
  // queue's.
  JobOptionList chosen = m_engine.KeptOptions(m_document);
  for (std::size_t i = 0; i < m_options.size(); ++i) {
    const QVariant data = m_boxes[i]->currentData();
    // Data is invalid only when a box has no items, that is, for an option with no values.
    if (!data.isValid()) continue;
    const std::string value = data.toString().toStdString();
    const bool kept_before = std::any_of(
        chosen.begin(), chosen.end(), [&](const auto& option) { return option.first == m_options[i].name; });
    // For example, with a default of "A", choosing "A" for an option not kept before adds nothing.
    // Choosing "A" for an option already kept updates its kept value to "A".
    if (kept_before || value != m_options[i].default_value) SetJobOption(chosen, m_options[i].name, value);
  }
  m_engine.KeepOptions(m_document, chosen);
  accept();
}

// Returns the box of the first option with that name, or nullptr when there is none.
QComboBox* CPrinterSettingsDlg::OptionBox(const std::string& name) const {
  for (std::size_t i = 0; i < m_options.size(); ++i) {
    if (m_options[i].name == name) return m_boxes[i];
  }
  return nullptr;
}

bool ShowPrinterProperties(CDialogEngine& engine, CMVDocument& document, QWidget* parent) {
  std::vector<platform::DestinationOption> options;
  // When the options cannot be read, no dialog appears and false is returned.
  if (!engine.PrinterOptions(document, &options)) return false;
  CPrinterSettingsDlg dialog(engine, document, std::move(options), parent);
  dialog.exec();
  return true;
}

int ShowPrinterPropertiesDialog(CDialogEngine& engine, CMVDocument& document, const void* parent) {
  if (!DialogsAvailable()) return kvz_result::kFailed;
  // A null parent, or an id with no matching widget, shows the dialog without an owner window.
  return ShowPrinterProperties(engine, document, CallerWindow(parent)) ? kvz_result::kOk
                                                                       : kvz_result::kFailed;
}
