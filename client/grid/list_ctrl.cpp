#include "client/grid/list_ctrl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <set>

#include "client/common/clipboard.h"
#include "client/common/file_choice.h"
#include "client/common/ui_services.h"
#include "engine/data/text_data_file.h"
#include "engine/records/xlsx_writer.h"
#include "platform/text/codepage.h"

namespace {

// Column widths in pixels: the row-number column, and the least a data
// column gets when it is sized to its texts.
constexpr int kRowNumberWidth = 40;
constexpr int kMinColumnWidth = 30;
// Pixels a row is taller than a line of text.
constexpr int kRowMargin = 6;
// Characters added to a column's widest text when it is sized automatically.
constexpr int kWidthMarginChars = 2;
// A column whose width is this is sized to its caption and first row.
constexpr int kAutomaticWidth = -1;
// Column formats: left, right, centred.
constexpr int kFormatRight = 1;
constexpr int kFormatCenter = 2;
// Column value types that sort.
constexpr int kTextColumn = 0;
constexpr int kIntegerColumn = 1;

// The colours, as 0x00BBGGRR values: the first selected row's text and
// background, the row-number column, odd and even rows.
constexpr unsigned kSelectedText = 0xFFFFFF;
constexpr unsigned kSelectedBack = 0xFF9933;
constexpr unsigned kRowNumberBack = 0xE6E6E6;
constexpr unsigned kOddRowBack = 0xF6F6F6;
constexpr unsigned kEvenRowBack = 0xFFFFFF;

constexpr char16_t kSheetName[] = u"Sheet1";
constexpr char16_t kLineEnd[] = u"\r\n";

QColor FromColorRef(unsigned value) {
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

// A text's length in bytes of the ANSI code page, where a Chinese character
// counts twice, as the column widths measure texts.
int AnsiLength(const platform::UString& text) {
  return static_cast<int>(platform::WideToAnsi(text).size());
}

Qt::Alignment ColumnAlignment(int format) {
  if (format == kFormatRight) return Qt::AlignRight | Qt::AlignVCenter;
  if (format == kFormatCenter) return Qt::AlignHCenter | Qt::AlignVCenter;
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// The caption of a column: "c_word" shows as "word".
platform::UString ColumnCaption(const platform::UString& name) {
  return name.size() > 2 && name[1] == u'_' ? name.substr(2) : name;
}

// Draws each cell in the colours the list gives it. Rows the user selected
// beyond the first keep the style's selection colours.
class CListColourDelegate : public QStyledItemDelegate {
 public:
  explicit CListColourDelegate(CMVListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem colored = option;
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const bool first_selected = m_list->FirstSelectedRow() == index.row();
    if (m_list->m_colorFlag == 0 || (selected && !first_selected)) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    colored.state &= ~QStyle::State_Selected;
    const QColor back = m_list->OnGetCellBkColor(index.row(), index.column());
    const QColor text = m_list->OnGetCellTextColor(index.row(), index.column());
    painter->fillRect(option.rect, back);
    colored.palette.setColor(QPalette::Text, text);
    colored.palette.setColor(QPalette::Base, back);
    QStyledItemDelegate::paint(painter, colored, index);
  }

 private:
  CMVListCtrl* m_list;
};

}  // namespace

CMVListCtrl::CMVListCtrl(QWidget* parent) : QTableWidget(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSortingEnabled(false);
  setWordWrap(false);
  verticalHeader()->hide();
  // Rows as close as a report list's: one line of text and a small margin.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + kRowMargin);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(false);
  // The last column takes the room the others leave, however wide the
  // list grows.
  horizontalHeader()->setStretchLastSection(true);
  setItemDelegate(new CListColourDelegate(this));
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    OnLvnColumnclick(column, (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0);
  });
  // The first selected row has colours of its own: a change of selection
  // repaints the rows it leaves and reaches.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, viewport(),
          qOverload<>(&QWidget::update));
}

CMVListCtrl::~CMVListCtrl() = default;

void CMVListCtrl::ResetAll() {
  setRowCount(0);
  setColumnCount(0);
  m_table.RemoveAllRows();
  m_table.columns.clear();
  m_columnInfos.clear();
  m_sortKeys.clear();
  ShowSortMark();
}

void CMVListCtrl::ClearRows() {
  setRowCount(0);
  m_table.RemoveAllRows();
  m_table.columns.clear();
}

bool CMVListCtrl::SetColumns(const CMVFieldTable* table) {
  if (table == nullptr || table->columns.empty()) return false;
  setColumnCount(0);
  m_sortKeys.clear();
  m_columnInfos.clear();
  ShowSortMark();
  const int average = fontMetrics().averageCharWidth();
  const int offset = m_rowNumber ? 1 : 0;
  setColumnCount(offset + table->GetColumnCount());
  if (m_rowNumber) {
    setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("#")));
    setColumnWidth(0, kRowNumberWidth);
  }
  for (int c = 0; c < table->GetColumnCount(); ++c) {
    const CMVFieldName& column = table->columns[static_cast<std::size_t>(c)];
    const platform::UString caption = ColumnCaption(column.name);
    int width = column.width;
    if (width == kAutomaticWidth) {
      const int chars = std::max(AnsiLength(caption), AnsiLength(table->GetFirstRowText(c)));
      width = std::max(kMinColumnWidth, (chars + kWidthMarginChars) * average);
    }
    auto* header = new QTableWidgetItem(QString::fromStdU16String(caption));
    header->setTextAlignment(ColumnAlignment(column.format));
    setHorizontalHeaderItem(offset + c, header);
    setColumnWidth(offset + c, width);
    const QString shown = QString::fromStdU16String(caption);
    m_columnInfos.push_back({shown, column.format, width, QString::fromStdU16String(column.name), c, shown});
  }
  return true;
}

bool CMVListCtrl::SetRows(const CMVFieldTable& table) {
  setRowCount(0);
  m_dataMode = 1;
  if (&table != &m_table) m_table.CopyFrom(table);
  setUpdatesEnabled(false);
  const int offset = m_rowNumber ? 1 : 0;
  const int infos = static_cast<int>(m_columnInfos.size());
  setRowCount(m_table.GetRowCount());
  for (int r = 0; r < m_table.GetRowCount(); ++r) {
    if (m_rowNumber) setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
    const CMVFieldRow* row = m_table.GetRow(r);
    for (int i = 0; i < infos && i < row->GetSize(); ++i) {
      const CListCtrlItemInfo& info = m_columnInfos[static_cast<std::size_t>(i)];
      auto* cell = new QTableWidgetItem(QString::fromStdU16String(m_table.GetFieldTextValue(r, info.column)));
      cell->setTextAlignment(ColumnAlignment(info.format));
      setItem(r, offset + i, cell);
    }
    if (columnCount() > 0) {
      if (item(r, 0) == nullptr) setItem(r, 0, new QTableWidgetItem());
      item(r, 0)->setData(Qt::UserRole, r);
    }
  }
  FitAutomaticColumns();
  setUpdatesEnabled(true);
  return true;
}

void CMVListCtrl::FitAutomaticColumns() {
  // The widths SetColumns guessed from a character count are too narrow
  // for texts of wide characters (digits, times): with the rows in, each
  // column of automatic width takes its widest text as the font draws it.
  const int offset = m_rowNumber ? 1 : 0;
  for (std::size_t i = 0; i < m_columnInfos.size(); ++i) {
    CListCtrlItemInfo& info = m_columnInfos[i];
    if (info.column < 0 || info.column >= m_table.GetColumnCount() ||
        m_table.columns[static_cast<std::size_t>(info.column)].width != kAutomaticWidth) {
      continue;
    }
    const int column = offset + static_cast<int>(i);
    resizeColumnToContents(column);
    setColumnWidth(column, std::max(kMinColumnWidth, columnWidth(column)));
    info.width = columnWidth(column);
  }
}

int CMVListCtrl::GetItemData(int row) const {
  const QTableWidgetItem* first = item(row, 0);
  return first != nullptr ? first->data(Qt::UserRole).toInt() : -1;
}

std::vector<int> CMVListCtrl::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

int CMVListCtrl::TableColumn(int column) const {
  const int info = column - (m_rowNumber ? 1 : 0);
  if (info < 0 || info >= static_cast<int>(m_columnInfos.size())) return -1;
  return m_columnInfos[static_cast<std::size_t>(info)].column;
}

int CMVListCtrl::OnCompareItems(int a, int b, int column) const {
  const int table_column = TableColumn(column);
  if (table_column < 0 || table_column >= m_table.GetColumnCount()) return 0;
  switch (m_table.columns[static_cast<std::size_t>(table_column)].type) {
    case kTextColumn:
      return m_table.GetFieldTextValue(a, table_column).compare(m_table.GetFieldTextValue(b, table_column));
    case kIntegerColumn: {
      const std::int32_t x = m_table.GetFieldIntValue(a, table_column);
      const std::int32_t y = m_table.GetFieldIntValue(b, table_column);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    default:
      return 0;
  }
}

void CMVListCtrl::OnLvnColumnclick(int column, bool add) {
  if (m_sortFlag != 0 && !(m_rowNumber && column == 0) && column >= 0 && column < columnCount()) {
    auto found = std::find_if(m_sortKeys.begin(), m_sortKeys.end(),
                              [column](const SortKey& key) { return key.column == column; });
    const bool ascending = !(found != m_sortKeys.end() && found->ascending);
    if (add && m_multipleSort) {
      if (found != m_sortKeys.end()) {
        found->ascending = ascending;
      } else {
        m_sortKeys.push_back({column, ascending});
      }
    } else {
      m_sortKeys = {{column, ascending}};
    }
    SortRows();
    if (m_rowNumber) Renumber();
  }
  // The header marks a clicked column itself; the mark must show the sort.
  ShowSortMark();
}

void CMVListCtrl::SortRows() {
  struct ShownRow {
    int data;
    bool selected;
    std::vector<QTableWidgetItem*> cells;
  };
  std::set<int> selected;
  for (int row : SelectedRows()) selected.insert(row);
  std::vector<ShownRow> rows;
  for (int r = 0; r < rowCount(); ++r) {
    ShownRow shown{GetItemData(r), selected.count(r) != 0, {}};
    for (int c = 0; c < columnCount(); ++c) shown.cells.push_back(takeItem(r, c));
    rows.push_back(std::move(shown));
  }
  // A stable sort: rows that compare equal on every key keep their order.
  std::stable_sort(rows.begin(), rows.end(), [this](const ShownRow& a, const ShownRow& b) {
    for (const SortKey& key : m_sortKeys) {
      const int order = OnCompareItems(a.data, b.data, key.column);
      if (order != 0) return key.ascending ? order < 0 : order > 0;
    }
    return false;
  });
  clearSelection();
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int c = 0; c < columnCount(); ++c) setItem(r, c, rows[static_cast<std::size_t>(r)].cells[c]);
  }
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    if (rows[static_cast<std::size_t>(r)].selected) {
      selectionModel()->select(model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
}

void CMVListCtrl::Renumber() {
  for (int r = 0; r < rowCount(); ++r) {
    if (item(r, 0) != nullptr) item(r, 0)->setText(QString::number(r + 1));
  }
}

void CMVListCtrl::ShowSortMark() {
  QHeaderView* header = horizontalHeader();
  header->setSortIndicatorShown(!m_sortKeys.empty());
  if (m_sortKeys.empty()) {
    header->setSortIndicator(-1, Qt::AscendingOrder);
  } else {
    header->setSortIndicator(m_sortKeys.front().column,
                             m_sortKeys.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  }
}

int CMVListCtrl::FirstSelectedRow() const {
  int first = -1;
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    if (first < 0 || range.top() < first) first = range.top();
  }
  return first;
}

QColor CMVListCtrl::OnGetCellTextColor(int row, int column) const {
  static_cast<void>(column);
  if (row >= 0 && FirstSelectedRow() == row) return FromColorRef(kSelectedText);
  return palette().color(QPalette::Text);
}

QColor CMVListCtrl::OnGetCellBkColor(int row, int column) const {
  if (m_colorFlag == 0) return palette().color(QPalette::Base);
  if (row >= 0 && FirstSelectedRow() == row) return FromColorRef(kSelectedBack);
  if (m_rowNumber && column == 0) return FromColorRef(kRowNumberBack);
  return FromColorRef(row % 2 != 0 ? kOddRowBack : kEvenRowBack);
}

QString CMVListCtrl::CaptionLine() const {
  QStringList captions;
  for (int c = 0; c < columnCount(); ++c) {
    const QTableWidgetItem* header = horizontalHeaderItem(c);
    captions << (header != nullptr ? header->text() : QString());
  }
  return captions.join('\t');
}

QString CMVListCtrl::DataLine(int row) const {
  QStringList cells;
  for (int c = 0; c < columnCount(); ++c) {
    const QTableWidgetItem* cell = item(row, c);
    cells << (cell != nullptr ? cell->text() : QString());
  }
  // The cell after the last column is empty: every line ends with a TAB.
  cells << QString();
  return cells.join('\t');
}

QString CMVListCtrl::GridText(int kind) const {
  const QString line_end = QString::fromUtf16(kLineEnd);
  QString text;
  if (kind == kCopyAllWithCaptions || kind == kCopySelectedWithCaptions) text = CaptionLine() + line_end;
  if (kind == kCopyAll || kind == kCopyAllWithCaptions) {
    QStringList lines;
    for (int r = 0; r < rowCount(); ++r) lines << DataLine(r);
    text += lines.join(line_end);
  } else {
    for (int row : SelectedRows()) text += DataLine(row) + line_end;
  }
  return text;
}

bool CMVListCtrl::PutTextOnClipboard(const QString& text) {
  return CopyTextToClipboard(text);
}

bool CMVListCtrl::CopyToClipboard(int kind) {
  if (rowCount() == 0 || kind < kCopyAll || kind > kCopySelectedWithCaptions) return false;
  return PutTextOnClipboard(GridText(kind));
}

CMVListCtrl::SaveOutcome CMVListCtrl::SaveText() {
  if (rowCount() == 0) return SaveOutcome::kCancelled;
  const QString name =
      ChooseDataFile(this, true, QString::fromUtf16(kTextFileFilter), QString::fromUtf16(kTextFileExtension));
  if (name.isEmpty()) return SaveOutcome::kCancelled;
  CTextDataFile file;
  file.SetFileName(name.toStdU16String());
  file.SetCodePage(0);
  if (!file.OpenWrite()) return SaveOutcome::kFailed;
  bool written = file.WriteLine(CaptionLine().toStdU16String());
  for (int r = 0; written && r < rowCount(); ++r) written = file.WriteLine(DataLine(r).toStdU16String());
  if (!written) {
    file.Abandon();
    return SaveOutcome::kFailed;
  }
  return file.Close() ? SaveOutcome::kSaved : SaveOutcome::kFailed;
}

CMVListCtrl::SaveOutcome CMVListCtrl::SaveSpreadsheet() {
  if (rowCount() == 0) return SaveOutcome::kCancelled;
  const QString name = ChooseDataFile(this, true, QString::fromUtf16(kWorkbookSaveFilter),
                                      QString::fromUtf16(kWorkbookExtension));
  if (name.isEmpty()) return SaveOutcome::kCancelled;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Every cell is written as text, so codes keep their leading zeros and
  // long digit codes every digit.
  XlsxWriter writer;
  platform::UString error;
  bool written = writer.Begin(name.toStdString(), kSheetName, error);
  for (int c = 0; written && c < columnCount(); ++c) {
    const QTableWidgetItem* header = horizontalHeaderItem(c);
    if (header != nullptr) written = writer.WriteText(0, c, header->text().toStdU16String(), error);
  }
  for (int r = 0; written && r < rowCount(); ++r) {
    for (int c = 0; written && c < columnCount(); ++c) {
      const QTableWidgetItem* cell = item(r, c);
      if (cell != nullptr && !cell->text().isEmpty())
        written = writer.WriteText(r + 1, c, cell->text().toStdU16String(), error);
    }
  }
  written = written && writer.Finish(error);
  QApplication::restoreOverrideCursor();
  return written ? SaveOutcome::kSaved : SaveOutcome::kFailed;
}

bool CMVListCtrl::ExportToText() {
  return SaveText() == SaveOutcome::kSaved;
}

bool CMVListCtrl::ExportToSpreadsheet() {
  return SaveSpreadsheet() == SaveOutcome::kSaved;
}

void CMVListCtrl::ReportSave(SaveOutcome outcome) {
  // A cancelled file choice is the user's own decision: nothing to report.
  if (outcome == SaveOutcome::kSaved)
    UiServices().ShowInformation(this, QString::fromUtf16(u"保存数据成功！"));
  if (outcome == SaveOutcome::kFailed) UiServices().ShowError(this, QString::fromUtf16(u"保存数据失败！"));
}

void CMVListCtrl::BuildMenu(QMenu& menu) const {
  const auto add = [&menu](const char16_t* text, int command) {
    menu.addAction(QString::fromUtf16(text))->setData(command);
  };
  add(u"全部复制", kCmdCopyAll);
  add(u"连同标题一起全部复制", kCmdCopyAllWithCaptions);
  menu.addSeparator();
  if (!SelectedRows().empty()) {
    add(u"复制选中的内容", kCmdCopySelected);
    add(u"连同标题一起复制选中的内容", kCmdCopySelectedWithCaptions);
    menu.addSeparator();
  }
  add(u"保存到EXCEL文件", kCmdSaveSpreadsheet);
  add(u"保存到文本文件", kCmdSaveText);
}

bool CMVListCtrl::OnCommand(int command) {
  int kind = -1;
  switch (command) {
    case kCmdCopyAll:
      kind = kCopyAll;
      break;
    case kCmdCopyAllWithCaptions:
      kind = kCopyAllWithCaptions;
      break;
    case kCmdCopySelected:
      kind = kCopySelected;
      break;
    case kCmdCopySelectedWithCaptions:
      kind = kCopySelectedWithCaptions;
      break;
    case kCmdSaveSpreadsheet:
    case kCmdSaveText:
      // Saving an empty list does nothing and says nothing.
      if (rowCount() > 0) ReportSave(command == kCmdSaveText ? SaveText() : SaveSpreadsheet());
      return true;
    default:
      return false;
  }
  if (m_menuFlag == 0) return true;
  // An empty list has nothing to copy; a clipboard that did not take the
  // text is a failure the user must hear of, or an old clipboard gets
  // pasted as if it were the grid.
  if (rowCount() > 0 && !CopyToClipboard(kind))
    UiServices().ShowError(this, QString::fromUtf16(u"复制到剪贴板失败！"));
  return true;
}

void CMVListCtrl::contextMenuEvent(QContextMenuEvent* event) {
  if (m_menuFlag == 0) {
    QTableWidget::contextMenuEvent(event);
    return;
  }
  QMenu menu(this);
  BuildMenu(menu);
  const QAction* chosen = menu.exec(event->globalPos());
  if (chosen != nullptr) OnCommand(chosen->data().toInt());
}

CMVFieldName TextColumn(platform::UStringView caption) {
  CMVFieldName column;
  column.name = platform::UString(caption);
  column.type = 0;
  return column;
}

void AddTextField(CMVFieldRow& row, platform::UStringView text) {
  CMVField field;
  field.type = 0;
  field.text = text;
  row.AddField(field);
}
