// The list control: columns and captions, rows and item data, the stable
// sort with "#" renumbered, colours, the right-button menu, the four copy
// kinds and the two exports checked with iconv and LibreOffice.
#include "client/grid/list_ctrl.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <string>
#include <vector>

#include "client/common/clipboard.h"
#include "tests/client/client_widgets.h"
#include "tests/client_grid/grid_test_support.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

namespace {

using gridtest::ScriptedUiServices;

CMVFieldName Column(const char16_t* name, int type = 0, int width = -1, int format = 0) {
  CMVFieldName column;
  column.name = name;
  column.type = type;
  column.width = width;
  column.format = format;
  return column;
}

CMVField TextField(const char16_t* text) {
  CMVField field;
  field.type = 0;
  field.text = text;
  return field;
}

CMVField IntField(int value) {
  CMVField field;
  field.type = 1;
  field.integer = value;
  return field;
}

CMVField RealField(double value) {
  CMVField field;
  field.type = 2;
  field.real = value;
  return field;
}

// Six rows: codes with a tie ("B01" twice), Chinese names, an integer
// column whose ties and text order differ from its numeric order, and a
// real column, which does not sort.
void FillSample(CMVFieldTable& table) {
  table.AddColumn(Column(u"c_code"));
  table.AddColumn(Column(u"名称"));
  table.AddColumn(Column(u"qty", 1));
  table.AddColumn(Column(u"price", 2));
  const struct {
    const char16_t* code;
    const char16_t* name;
    int qty;
    double price;
  } rows[] = {{u"B01", u"苹果", 100, 2.5}, {u"A02", u"香蕉", 9, 1}, {u"B01", u"梨", 10, 3},
              {u"C03", u"", -1, 0.5},      {u"A10", u"桃", 9, 7},   {u"a00", u"李", 2, 1.25}};
  for (const auto& r : rows) {
    CMVFieldRow* row = table.AddRow();
    row->AddField(TextField(r.code));
    row->AddField(TextField(r.name));
    row->AddField(IntField(r.qty));
    row->AddField(RealField(r.price));
  }
}

// The lines of the sample as the grid shows them (row number first, a TAB
// after the last cell).
const char* const kSampleLines[] = {"1\tB01\t苹果\t100\t2.5\t", "2\tA02\t香蕉\t9\t1\t",
                                    "3\tB01\t梨\t10\t3\t",      "4\tC03\t\t-1\t0.5\t",
                                    "5\tA10\t桃\t9\t7\t",       "6\ta00\t李\t2\t1.25\t"};
constexpr char kSampleCaptions[] = "#\tcode\t名称\tqty\tprice";

class ListCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FillSample(m_table);
    m_list.resize(640, 260);
    m_list.ResetAll();
    ASSERT_TRUE(m_list.SetColumns(&m_table));
    ASSERT_TRUE(m_list.SetRows(m_table));
  }

  void Select(std::initializer_list<int> rows) {
    m_list.clearSelection();
    for (int row : rows) {
      m_list.selectionModel()->select(m_list.model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }

  std::vector<int> ItemData() const {
    std::vector<int> data;
    for (int r = 0; r < m_list.rowCount(); ++r) data.push_back(m_list.GetItemData(r));
    return data;
  }

  std::vector<std::string> RowNumbers() const {
    std::vector<std::string> numbers;
    for (int r = 0; r < m_list.rowCount(); ++r) numbers.push_back(m_list.item(r, 0)->text().toStdString());
    return numbers;
  }

  // The application comes before the widget.
  QApplication& m_application = kvztest::ClientApplication();
  CMVFieldTable m_table;
  CMVListCtrl m_list;
};

// With the rows in, columns of automatic width fit their widest text as
// the font draws it (times of wide digits are not cut), however wide or
// narrow the list is, and the last column reaches the list's right edge.
TEST_F(ListCtrlTest, AutomaticColumnsFitTheirTextsAndTheLastFillsTheList) {
  CMVFieldTable table;
  for (const char16_t* caption : {u"名称", u"说明", u"创建时间", u"最后更新时间"})
    table.AddColumn(Column(caption));
  const char16_t* const texts[][4] = {
      {u"标签", u"仓库用的标签", u"2026-12-01 10:00:00", u"2026-12-01 10:00:00"},
      {u"一个名字很长的标签模板", u"x", u"2026-11-30 08:08:08", u"2026-12-24 23:59:59"},
  };
  for (const auto& texts_of_row : texts) {
    CMVFieldRow* row = table.AddRow();
    for (const char16_t* text : texts_of_row) row->AddField(TextField(text));
  }
  for (const int width : {1600, 300}) {
    SCOPED_TRACE(width);
    m_list.resize(width, 260);
    m_list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list, kvztest::kLoadedMachineWaitMs));
    ASSERT_TRUE(m_list.SetColumns(&table));
    ASSERT_TRUE(m_list.SetRows(table));
    QApplication::processEvents();
    const QFontMetrics metrics = m_list.fontMetrics();
    for (int c = 0; c < table.GetColumnCount(); ++c) {
      for (int r = 0; r < table.GetRowCount(); ++r) {
        const QString text = m_list.item(r, c + 1)->text();
        EXPECT_GT(m_list.columnWidth(c + 1), metrics.horizontalAdvance(text)) << text.toStdString();
      }
    }
    const int last = m_list.columnCount() - 1;
    const int right = m_list.horizontalHeader()->sectionViewportPosition(last) + m_list.columnWidth(last);
    EXPECT_GE(right, m_list.viewport()->width());
  }
  m_list.hide();
}

TEST_F(ListCtrlTest, ColumnsTakeCaptionsWidthsAndAlignment) {
  const struct {
    const char16_t* name;
    const char* caption;
  } captions[] = {{u"c_code", "code"}, {u"x_y", "y"}, {u"a_", "a_"}, {u"ab_c", "ab_c"}, {u"_ab", "_ab"}};
  for (const auto& c : captions) {
    CMVFieldTable table;
    table.AddColumn(Column(c.name));
    ASSERT_TRUE(m_list.SetColumns(&table));
    ASSERT_EQ(m_list.columnCount(), 2);
    EXPECT_EQ(m_list.horizontalHeaderItem(0)->text(), "#");
    EXPECT_EQ(m_list.horizontalHeaderItem(1)->text().toStdString(), c.caption);
    EXPECT_EQ(m_list.ColumnInfos().front().key.toStdU16String(), c.name);
  }

  // Automatic widths count a Chinese character twice and take the wider of
  // caption and first row; a fixed width and a right format are kept.
  CMVFieldTable table;
  table.AddColumn(Column(u"c_code"));
  table.AddColumn(Column(u"名称"));
  table.AddColumn(Column(u"w", 1, 77, 1));
  table.AddColumn(Column(u"x"));
  CMVFieldRow* row = table.AddRow();
  for (const char16_t* text : {u"B01", u"苹果苹果苹果", u"1", u""}) row->AddField(TextField(text));
  ASSERT_TRUE(m_list.SetColumns(&table));
  const int average = m_list.fontMetrics().averageCharWidth();
  EXPECT_EQ(m_list.columnWidth(0), 40);
  EXPECT_EQ(m_list.columnWidth(1), (4 + 2) * average);
  EXPECT_EQ(m_list.columnWidth(2), (12 + 2) * average);
  EXPECT_EQ(m_list.columnWidth(3), 77);
  // The last column takes the room the others leave.
  EXPECT_EQ(m_list.ColumnInfos().back().width, std::max(30, 3 * average));
  EXPECT_GE(m_list.columnWidth(4), std::max(30, 3 * average));
  ASSERT_TRUE(m_list.SetRows(table));
  EXPECT_EQ(m_list.item(0, 3)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(m_list.columnWidth(3), 77);

  CMVFieldTable empty;
  EXPECT_FALSE(m_list.SetColumns(&empty));
  EXPECT_FALSE(m_list.SetColumns(nullptr));
}

TEST_F(ListCtrlTest, RowsKeepTheirTableRowAsItemDataAndTheListKeepsItsOwnCopy) {
  ASSERT_EQ(m_list.rowCount(), 6);
  EXPECT_EQ(ItemData(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(m_list.m_dataMode, 1);
  m_table.RemoveAllRows();
  EXPECT_EQ(m_list.Table().GetRowCount(), 6);
  EXPECT_EQ(m_list.item(3, 4)->text(), "0.5");

  // Showing the kept table again is no self-copy that loses it.
  ASSERT_TRUE(m_list.SetRows(m_list.Table()));
  EXPECT_EQ(m_list.rowCount(), 6);

  m_list.ClearRows();
  EXPECT_EQ(m_list.rowCount(), 0);
  EXPECT_EQ(m_list.columnCount(), 5);
  m_list.ResetAll();
  EXPECT_EQ(m_list.columnCount(), 0);
  EXPECT_TRUE(m_list.ColumnInfos().empty());
}

TEST_F(ListCtrlTest, SortIsStableNeverSortsByRowNumberAndRenumbers) {
  const struct {
    int column;
    std::vector<int> order;
  } clicks[] = {
      {0, {0, 1, 2, 3, 4, 5}},  // "#" does not sort
      {1, {1, 4, 0, 2, 3, 5}},  // code ascending; the two "B01" keep their order
      {1, {5, 3, 0, 2, 4, 1}},  // again: descending, ties still in place
      {4, {5, 3, 0, 2, 4, 1}},  // a real column does not reorder
      {3, {3, 5, 4, 1, 2, 0}},  // qty by value: 9 before 10 before 100
  };
  for (const auto& click : clicks) {
    m_list.OnLvnColumnclick(click.column, false);
    EXPECT_EQ(ItemData(), click.order) << "column " << click.column;
    EXPECT_EQ(RowNumbers(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
  }
  EXPECT_EQ(m_list.horizontalHeader()->sortIndicatorSection(), 3);

  // The rows still show their own values after the moves.
  EXPECT_EQ(m_list.item(0, 1)->text(), "C03");
  EXPECT_EQ(m_list.item(5, 2)->text(), "苹果");

  // Without the sort flag a click does nothing.
  m_list.m_sortFlag = 0;
  m_list.OnLvnColumnclick(1, false);
  EXPECT_EQ(ItemData(), (std::vector<int>{3, 5, 4, 1, 2, 0}));
}

TEST_F(ListCtrlTest, CompareAnswersEqualForEqualValues) {
  const struct {
    int a, b, column, sign;
  } cases[] = {{0, 2, 1, 0},  {1, 0, 1, -1}, {5, 0, 1, 1}, {1, 4, 3, 0}, {0, 2, 3, 1},
               {3, 5, 3, -1}, {0, 1, 4, 0},  {0, 1, 0, 0}, {0, 1, 9, 0}};
  for (const auto& c : cases) {
    const int order = m_list.OnCompareItems(c.a, c.b, c.column);
    EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.a << " " << c.b << " column " << c.column;
  }
}

TEST_F(ListCtrlTest, ShiftClickAddsAColumnToTheSortOnlyWhenMultipleSortIsOn) {
  m_list.OnLvnColumnclick(1, false);
  m_list.OnLvnColumnclick(3, true);
  EXPECT_EQ(ItemData(), (std::vector<int>{3, 5, 1, 4, 2, 0})) << "Shift without multiple sort sorts alone";

  m_list.EnableMultipleSort(true);
  m_list.OnLvnColumnclick(1, false);
  m_list.OnLvnColumnclick(3, true);
  ASSERT_EQ(m_list.SortKeys().size(), 2u);
  // Code first; the two "B01" now ordered by qty (10 before 100).
  EXPECT_EQ(ItemData(), (std::vector<int>{1, 4, 2, 0, 3, 5}));
  m_list.OnLvnColumnclick(3, true);
  EXPECT_EQ(ItemData(), (std::vector<int>{1, 4, 0, 2, 3, 5}));
  EXPECT_EQ(RowNumbers(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
}

TEST_F(ListCtrlTest, HeaderClickSortsAndSelectionFollowsItsRows) {
  m_list.show();
  Select({0});  // table row 0, "B01" 苹果
  QHeaderView* header = m_list.horizontalHeader();
  const QPoint at(header->sectionViewportPosition(1) + 5, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(ItemData(), (std::vector<int>{1, 4, 0, 2, 3, 5}));
  EXPECT_EQ(m_list.SelectedRows(), std::vector<int>{2});
  EXPECT_TRUE(header->isSortIndicatorShown());
  const QPoint number(header->sectionViewportPosition(0) + 5, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, number);
  EXPECT_EQ(ItemData(), (std::vector<int>{1, 4, 0, 2, 3, 5}));
  EXPECT_EQ(header->sortIndicatorSection(), 1);
}

TEST_F(ListCtrlTest, CellColours) {
  Select({1, 3});
  const QColor selected(0x33, 0x99, 0xFF);
  const QColor text = m_list.palette().color(QPalette::Text);
  const struct {
    int row, column;
    QColor back, fore;
  } cells[] = {
      {1, 2, selected, Qt::white},
      {1, 0, selected, Qt::white},
      {3, 2, QColor(0xF6, 0xF6, 0xF6), text},  // a later selected row is an ordinary odd row
      {2, 0, QColor(0xE6, 0xE6, 0xE6), text},
      {2, 1, QColor(0xFF, 0xFF, 0xFF), text},
      {5, 4, QColor(0xF6, 0xF6, 0xF6), text},
  };
  for (const auto& c : cells) {
    EXPECT_EQ(m_list.OnGetCellBkColor(c.row, c.column), c.back) << c.row << "," << c.column;
    EXPECT_EQ(m_list.OnGetCellTextColor(c.row, c.column), c.fore) << c.row << "," << c.column;
  }
  m_list.m_colorFlag = 0;
  EXPECT_EQ(m_list.OnGetCellBkColor(2, 1), m_list.palette().color(QPalette::Base));
  EXPECT_EQ(m_list.OnGetCellBkColor(1, 1), m_list.palette().color(QPalette::Base));
  m_list.m_colorFlag = 1;
  kvztest::SaveClientScreenshot(m_list, "list_control");
}

TEST_F(ListCtrlTest, MenuOffersTheSelectionCommandsOnlyWithASelection) {
  const struct {
    bool selection;
    std::vector<std::pair<int, std::string>> items;  // command (0: separator), text
  } cases[] = {
      {false,
       {{0x8000, "全部复制"},
        {0x8001, "连同标题一起全部复制"},
        {0, ""},
        {0x8002, "保存到EXCEL文件"},
        {0x8003, "保存到文本文件"}}},
      {true,
       {{0x8000, "全部复制"},
        {0x8001, "连同标题一起全部复制"},
        {0, ""},
        {0x8004, "复制选中的内容"},
        {0x8005, "连同标题一起复制选中的内容"},
        {0, ""},
        {0x8002, "保存到EXCEL文件"},
        {0x8003, "保存到文本文件"}}},
  };
  for (const auto& c : cases) {
    if (c.selection) Select({2});
    QMenu menu;
    m_list.BuildMenu(menu);
    std::vector<std::pair<int, std::string>> items;
    for (QAction* action : menu.actions()) {
      items.emplace_back(action->isSeparator() ? 0 : action->data().toInt(), action->text().toStdString());
    }
    EXPECT_EQ(items, c.items);
  }
  EXPECT_FALSE(m_list.OnCommand(0x8006));
}

TEST_F(ListCtrlTest, CopyKindsGiveTheGridTextExactly) {
  auto join = [](std::initializer_list<int> rows, const char* separator, bool last) {
    std::string text;
    for (int row : rows) {
      if (!text.empty()) text += separator;
      text += kSampleLines[row];
    }
    return last ? text + separator : text;
  };
  const std::string all = join({0, 1, 2, 3, 4, 5}, "\r\n", false);
  const std::string picked = join({1, 4}, "\r\n", true);  // rows "2" and "5"
  const struct {
    int command;
    std::string text;
  } cases[] = {
      {0x8000, all},
      {0x8001, std::string(kSampleCaptions) + "\r\n" + all},
      {0x8004, picked},
      {0x8005, std::string(kSampleCaptions) + "\r\n" + picked},
  };
  ScriptedUiServices ui;
  Select({4, 1});
  for (const auto& c : cases) {
    ASSERT_TRUE(CopyTextToClipboard("something else"));
    EXPECT_TRUE(m_list.OnCommand(c.command));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.text) << std::hex << c.command;
  }
  EXPECT_TRUE(ui.messages.isEmpty());

  // After a sort the selection stays on its rows, and the copy follows
  // the shown order with the new numbers.
  m_list.OnLvnColumnclick(1, false);
  const std::string sorted = "1\tA02\t香蕉\t9\t1\t\r\n2\tA10\t桃\t9\t7\t\r\n";
  ASSERT_TRUE(m_list.CopyToClipboard(CMVListCtrl::kCopySelected));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), sorted);

  // An empty list copies nothing and leaves the clipboard alone.
  m_list.ClearRows();
  EXPECT_FALSE(m_list.CopyToClipboard(CMVListCtrl::kCopyAll));
  EXPECT_TRUE(m_list.OnCommand(0x8000));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), sorted);
  EXPECT_TRUE(ui.messages.isEmpty());
}

// A list whose clipboard refuses every text, as when another program holds
// the clipboard open.
class RefusedClipboardList : public CMVListCtrl {
 protected:
  bool PutTextOnClipboard(const QString&) override { return false; }
};

TEST(ListCtrlFailures, ClipboardAndSaveFailuresAreReportedAndCancelsAreNot) {
  kvztest::ClientApplication();
  CMVFieldTable table;
  FillSample(table);
  RefusedClipboardList list;
  ASSERT_TRUE(list.SetColumns(&table));
  list.SetRows(table);
  ScriptedUiServices ui;
  EXPECT_FALSE(list.CopyToClipboard(CMVListCtrl::kCopyAll));
  list.OnCommand(CMVListCtrl::kCmdCopyAll);
  EXPECT_EQ(ui.messages, QStringList{"error:复制到剪贴板失败！"});

  const std::string dir = kvztest::MakeTempDir("save");
  for (int command : {CMVListCtrl::kCmdSaveText, CMVListCtrl::kCmdSaveSpreadsheet}) {
    ui.messages.clear();
    // A folder that does not exist: the save fails and says so, no file.
    ui.files.push_back(QString::fromStdString(dir + "/missing/out.x"));
    list.OnCommand(command);
    EXPECT_EQ(ui.messages, QStringList{"error:保存数据失败！"}) << command;
    // A cancelled file choice writes nothing and reports nothing.
    ui.messages.clear();
    list.OnCommand(command);
    EXPECT_TRUE(ui.messages.isEmpty()) << command;
  }
  EXPECT_FALSE(list.ExportToText());
  EXPECT_FALSE(list.ExportToSpreadsheet());
}

TEST_F(ListCtrlTest, SavingAnEmptyListDoesNothing) {
  ScriptedUiServices ui;
  m_list.ClearRows();
  EXPECT_TRUE(m_list.OnCommand(CMVListCtrl::kCmdSaveText));
  EXPECT_TRUE(m_list.OnCommand(CMVListCtrl::kCmdSaveSpreadsheet));
  EXPECT_EQ(ui.choices, 0);
  EXPECT_TRUE(ui.messages.isEmpty());
  EXPECT_FALSE(m_list.ExportToText());
}

TEST_F(ListCtrlTest, TextExportIsTheGridInCp936) {
  KVZ_REQUIRE_TOOL(kvztest::MissingCommand("iconv", "--version"));
  ScriptedUiServices ui;
  const std::string dir = kvztest::MakeTempDir("text");
  // A name without extension gets ".txt".
  ui.files.push_back(QString::fromStdString(dir + "/grid"));
  EXPECT_TRUE(m_list.OnCommand(CMVListCtrl::kCmdSaveText));
  EXPECT_EQ(ui.messages, QStringList{"information:保存数据成功！"});
  EXPECT_TRUE(ui.filters.front().startsWith("文本文件(*.txt)"));
  std::string expected = std::string(kSampleCaptions) + "\r\n";
  for (const char* line : kSampleLines) expected += std::string(line) + "\r\n";
  std::string error;
  const std::string path = dir + "/grid.txt";
  EXPECT_EQ(gridtest::DecodeCp936WithIconv(path, error), expected) << error;
  // No byte-order mark: the file starts with the caption's bytes.
  EXPECT_EQ(kvztest::ReadFileBytes(path).substr(0, 2), "#\t");
}

TEST(ListCtrlSpreadsheet, WorkbookExportKeepsEveryTextAsLibreOfficeReadsIt) {
  KVZ_REQUIRE_TOOL(gridtest::MissingFileTools());
  kvztest::ClientApplication();
  CMVFieldTable table;
  table.AddColumn(Column(u"c_code"));
  table.AddColumn(Column(u"名称"));
  const std::pair<const char16_t*, const char16_t*> rows[] = {
      {u"000123", u"苹果"}, {u"12345678901234567890", u"a,b \"q\""}, {u"", u"梨"}};
  for (const auto& r : rows) {
    CMVFieldRow* row = table.AddRow();
    row->AddField(TextField(r.first));
    row->AddField(TextField(r.second));
  }
  CMVListCtrl list;
  ASSERT_TRUE(list.SetColumns(&table));
  list.SetRows(table);
  ScriptedUiServices ui;
  const std::string dir = kvztest::MakeTempDir("xlsx");
  ui.files.push_back(QString::fromStdString(dir + "/grid.xlsx"));
  ASSERT_TRUE(list.ExportToSpreadsheet());
  std::string error;
  EXPECT_EQ(gridtest::WorkbookAsCsv(dir + "/grid.xlsx", error),
            "#,code,名称\n1,000123,苹果\n2,12345678901234567890,\"a,b \"\"q\"\"\"\n3,,梨\n")
      << error;
}

}  // namespace
