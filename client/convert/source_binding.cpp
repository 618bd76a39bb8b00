#include "client/convert/source_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "client/common/combo_helpers.h"
#include "client/common/file_choice.h"
#include "engine/records/sheet_record_source.h"
#include "engine/records/text_record_source.h"

namespace {

// The name part of a path: the text after its last "/", ":" or "\".
QString NamePart(const platform::UString& path) {
  const std::size_t at = path.find_last_of(u"/:\\");
  return QString::fromStdU16String(at == platform::UString::npos ? path : path.substr(at + 1));
}

// A field mode the text source has but the dialog does not offer: no
// separator between the values, so no separator box.
constexpr int kModeWithoutSeparator = 2;
// The last mode that separates values.
constexpr int kModeSeparated = 3;

struct SeparatorItem {
  const char16_t* text;
  int code;
};
constexpr SeparatorItem kSeparators[] = {{u"TAB", '\t'}, {u"逗号", ','}, {u"井号", '#'},
                                         {u"冒号", ':'}, {u"分号", ';'}, {u"竖线", '|'}};

// The delimited text source's controls: the field mode, the separator and
// the first-line box.
class CTqzTextSourceBinding : public CTqzSourceBinding {
 public:
  explicit CTqzTextSourceBinding(CMVTextDatabase& source) : CTqzSourceBinding(source), m_text(source) {}

  QString ChooseFile(bool save) const override {
    return ChooseDataFile(m_host, save, QString::fromUtf16(kTextFileFilter),
                          QString::fromUtf16(kTextFileExtension),
                          QString::fromStdU16String(m_source.m_fileName));
  }

 protected:
  void InitDialog() override {
    ShowControl(kRoleSecondLabel, true);
    ShowControl(kRoleMainCombo, true);
    ShowControl(kRoleSeparatorCombo, true);
    ShowFileName();
    if (auto* label = Control<QLabel>(kRoleSecondLabel)) label->setText(QString::fromUtf16(u"字段分隔："));
    if (auto* modes = Control<QComboBox>(kRoleMainCombo)) {
      modes->clear();
      modes->addItem(QString::fromUtf16(u"分隔符"), 0);
      modes->addItem(QString::fromUtf16(u"分隔符和引号"), 1);
      SelectComboByItemData(*modes, m_text.m_fieldMode);
    }
    ModeChanged();
    ShowFirstLineNames();
  }

  bool OnDialogCommand(int id, int notification) override {
    if (IsControl(id, kRoleMainCombo) && notification == kNotifySelectionChange) {
      ModeChanged();
      return true;
    }
    if (IsControl(id, kRoleSeparatorCombo) && notification == kNotifySelectionChange) {
      auto* separators = Control<QComboBox>(kRoleSeparatorCombo);
      if (separators != nullptr && separators->currentIndex() >= 0)
        m_text.m_separator = separators->currentData().toInt();
      return true;
    }
    return CTqzSourceBinding::OnDialogCommand(id, notification);
  }

 private:
  // Takes the mode chosen and shows the separators it uses.
  void ModeChanged() {
    auto* modes = Control<QComboBox>(kRoleMainCombo);
    if (modes != nullptr && modes->currentIndex() >= 0) m_text.m_fieldMode = modes->currentData().toInt();
    if (m_text.m_fieldMode == kModeWithoutSeparator) {
      ShowControl(kRoleSeparatorCombo, false);
      return;
    }
    if (m_text.m_fieldMode < 0 || m_text.m_fieldMode > kModeSeparated) return;
    ShowControl(kRoleSeparatorCombo, true);
    auto* separators = Control<QComboBox>(kRoleSeparatorCombo);
    if (separators == nullptr) return;
    separators->clear();
    for (const SeparatorItem& item : kSeparators)
      separators->addItem(QString::fromUtf16(item.text), item.code);
    SelectComboByItemData(*separators, m_text.m_separator);
  }

  CMVTextDatabase& m_text;
};

// The workbook source's controls: the sheet and the first-line box; the
// separator box is hidden.
class CTqzSheetSourceBinding : public CTqzSourceBinding {
 public:
  using CTqzSourceBinding::CTqzSourceBinding;

  QString ChooseFile(bool save) const override {
    return ChooseDataFile(m_host, save, QString::fromUtf16(save ? kWorkbookSaveFilter : kWorkbookOpenFilter),
                          QString::fromUtf16(kWorkbookExtension),
                          QString::fromStdU16String(m_source.m_fileName));
  }

  // After an import the sheet box lists every sheet of the workbook.
  void ShowFileRead() override {
    if (auto* sheets = Control<QComboBox>(kRoleMainCombo)) {
      sheets->clear();
      for (const platform::UString& name : m_source.m_sheetNames)
        sheets->addItem(QString::fromStdU16String(name));
      sheets->setCurrentIndex(sheets->findText(QString::fromStdU16String(m_source.m_sheetName)));
    }
    ShowFileName();
  }

  void ShowFileWritten() override {
    ShowSheetName();
    ShowFileName();
  }

 protected:
  void InitDialog() override {
    ShowControl(kRoleSecondLabel, true);
    ShowControl(kRoleMainCombo, true);
    ShowControl(kRoleSeparatorCombo, false);
    ShowFileName();
    if (auto* label = Control<QLabel>(kRoleSecondLabel)) label->setText(QString::fromUtf16(u"工作表："));
    ShowSheetName();
    ShowFirstLineNames();
  }

  bool OnDialogCommand(int id, int notification) override {
    if (IsControl(id, kRoleMainCombo) && notification == kNotifySelectionChange) {
      auto* sheets = Control<QComboBox>(kRoleMainCombo);
      if (sheets != nullptr && sheets->currentIndex() >= 0)
        m_source.m_sheetName = sheets->currentText().toStdU16String();
      return true;
    }
    return CTqzSourceBinding::OnDialogCommand(id, notification);
  }

 private:
  // The sheet box holds just the source's sheet, selected.
  void ShowSheetName() const {
    auto* sheets = Control<QComboBox>(kRoleMainCombo);
    if (sheets == nullptr) return;
    sheets->clear();
    if (m_source.m_sheetName.empty()) return;
    sheets->addItem(QString::fromStdU16String(m_source.m_sheetName));
    sheets->setCurrentIndex(0);
  }
};

}  // namespace

CTqzSourceBinding::~CTqzSourceBinding() = default;

std::unique_ptr<CTqzSourceBinding> CTqzSourceBinding::Create(CMVDatabase& source) {
  if (source.m_kind == CMVDatabase::kText) {
    return std::make_unique<CTqzTextSourceBinding>(static_cast<CMVTextDatabase&>(source));
  }
  if (source.m_kind == CMVDatabase::kSheet) return std::make_unique<CTqzSheetSourceBinding>(source);
  return nullptr;
}

void CTqzSourceBinding::BindDialog(QWidget* host, const SourceControlIds& ids) {
  m_host = host;
  m_ids = ids;
  if (m_host != nullptr) InitDialog();
}

void CTqzSourceBinding::SetHandledCommands(int first, int second) {
  m_handled = {first, second};
}

void CTqzSourceBinding::TakeOver(const CTqzSourceBinding& other) {
  m_handled = other.m_handled;
  BindDialog(other.m_host, other.m_ids);
}

bool CTqzSourceBinding::RouteCommand(int id, int notification) {
  return m_host != nullptr && OnDialogCommand(id, notification);
}

bool CTqzSourceBinding::OnDialogCommand(int id, int notification) {
  if (IsControl(id, kRoleFirstLineBox) && notification == kNotifyClicked) {
    if (auto* box = Control<QCheckBox>(kRoleFirstLineBox)) m_source.m_firstLineNames = box->isChecked();
    return true;
  }
  return notification == kNotifyClicked && id != 0 && (id == m_handled[0] || id == m_handled[1]);
}

void CTqzSourceBinding::ShowFileRead() {
  ShowFileName();
}

void CTqzSourceBinding::ShowFileWritten() {
  ShowFileName();
}

void CTqzSourceBinding::ShowControl(int role, bool shown) const {
  if (auto* control = Control<QWidget>(role)) control->setVisible(shown);
}

void CTqzSourceBinding::ShowFileName() const {
  if (auto* label = Control<QLabel>(kRoleFileName))
    label->setText(QString::fromUtf16(u"文件名：") + NamePart(m_source.m_fileName));
}

void CTqzSourceBinding::ShowFirstLineNames() const {
  if (auto* box = Control<QCheckBox>(kRoleFirstLineBox)) box->setChecked(m_source.m_firstLineNames);
}
