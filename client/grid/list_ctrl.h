// The client's grid for every record table (template lists, the converter's
// sample rows): a report list over a copy of the table it shows, with a
// row-number column "#", alternating row colours and a coloured selection,
// sorting by a column's header, and a right-button menu that copies the grid
// to the clipboard or saves it as a text file or a workbook.
#pragma once

#include <QColor>
#include <QString>
#include <QTableWidget>
#include <vector>

#include "engine/service/field_table.h"

class QMenu;

// One shown data column: the caption, its alignment (0 left, 1 right,
// 2 centred, as the column's format says), width in pixels, the column's
// name, its index in the table and the caption as shown.
struct CListCtrlItemInfo {
  QString caption;
  int format = 0;
  int width = 0;
  QString key;
  int column = 0;
  QString name;
};

class CMVListCtrl : public QTableWidget {
  Q_OBJECT

 public:
  // The right-button menu's commands.
  static constexpr int kCmdCopyAll = 0x8000;
  static constexpr int kCmdCopyAllWithCaptions = 0x8001;
  static constexpr int kCmdSaveSpreadsheet = 0x8002;
  static constexpr int kCmdSaveText = 0x8003;
  static constexpr int kCmdCopySelected = 0x8004;
  static constexpr int kCmdCopySelectedWithCaptions = 0x8005;
  // What CopyToClipboard copies: every row or the selected ones, with or
  // without the caption line first.
  enum CopyKind { kCopyAll = 0, kCopyAllWithCaptions = 1, kCopySelected = 2, kCopySelectedWithCaptions = 3 };

  explicit CMVListCtrl(QWidget* parent = nullptr);
  ~CMVListCtrl() override;
  CMVListCtrl(const CMVListCtrl&) = delete;
  CMVListCtrl& operator=(const CMVListCtrl&) = delete;

  // Deletes every row and column, empties the kept table and the column
  // infos and clears the sort (no sorted column).
  void ResetAll();
  // Deletes every row and empties the kept table; the columns stay.
  virtual void ClearRows();
  // Replaces the columns by the table's ("#" first with the row-number
  // flag); false without a table or when it has no columns.
  bool SetColumns(const CMVFieldTable* table);
  // Replaces the rows by the table's, which the list keeps a copy of; each
  // row's item data is its row number in the table. Columns of automatic
  // width then fit their texts; the last column stretches to the list's
  // right edge. Always true.
  bool SetRows(const CMVFieldTable& table);
  // Saves the grid as a one-sheet workbook (.xlsx, every cell a text) under
  // a name the user chooses; false for an empty list, a cancel or a failed
  // write.
  bool ExportToSpreadsheet();
  // Saves the grid as a text file in the ANSI code page under a name the
  // user chooses; false for an empty list, a cancel or a failed write.
  bool ExportToText();
  // Puts the grid's text (a CopyKind) on the clipboard; false for an empty
  // list or when the clipboard did not take it.
  bool CopyToClipboard(int kind);

  // The item data of a shown row (its row number in the kept table), -1
  // outside the list.
  int GetItemData(int row) const;
  // The selected rows, top to bottom.
  std::vector<int> SelectedRows() const;
  // The topmost selected row, -1 without a selection.
  int FirstSelectedRow() const;
  // A click on a column's header: sorts by it, ascending unless it is
  // sorted ascending now; `add` (Shift held) adds it to the sort when
  // multiple sort is enabled. "#" never sorts and is renumbered afterwards.
  void OnLvnColumnclick(int column, bool add);
  // Compares two table rows (item data) in a shown column: below 0, 0 for
  // equal, above 0. Text columns compare code unit by code unit, integer
  // columns by value; other columns are all equal.
  int OnCompareItems(int a, int b, int column) const;
  // The colours a cell is drawn with.
  QColor OnGetCellTextColor(int row, int column) const;
  QColor OnGetCellBkColor(int row, int column) const;
  // Fills the right-button menu (each action's data is its command).
  void BuildMenu(QMenu& menu) const;
  // Runs a command of the right-button menu; false when it is not one.
  bool OnCommand(int command);
  // Lets a Shift-click add a column to the sort.
  void EnableMultipleSort(bool enable) { m_multipleSort = enable; }

  const CMVFieldTable& Table() const { return m_table; }
  const std::vector<CListCtrlItemInfo>& ColumnInfos() const { return m_columnInfos; }
  // The sorted columns, first key first: shown column and direction.
  struct SortKey {
    int column;
    bool ascending;
  };
  const std::vector<SortKey>& SortKeys() const { return m_sortKeys; }

  int m_colorFlag = 1;
  int m_menuFlag = 1;
  int m_sortFlag = 1;
  int m_dataMode = 0;
  bool m_rowNumber = true;

 protected:
  // The right button opens the menu at the click point.
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Puts text on the clipboard (CopyTextToClipboard).
  virtual bool PutTextOnClipboard(const QString& text);

 private:
  enum class SaveOutcome { kSaved, kCancelled, kFailed };

  // The captions of every column, "#" included, joined by TAB.
  QString CaptionLine() const;
  // A shown row's cells joined by TAB, with an empty cell after the last.
  QString DataLine(int row) const;
  // The text a CopyKind copies.
  QString GridText(int kind) const;
  SaveOutcome SaveText();
  SaveOutcome SaveSpreadsheet();
  // Reports a save's outcome to the user (nothing after a cancel).
  void ReportSave(SaveOutcome outcome);
  // Writes "1", "2", ... into "#" in display order.
  void Renumber();
  // Widens or narrows each column of automatic width to its caption and
  // texts.
  void FitAutomaticColumns();
  // Orders the shown rows by the sort keys (equal rows keep their order).
  void SortRows();
  void ShowSortMark();
  // The table column a shown column shows, -1 for "#" or none.
  int TableColumn(int column) const;

  std::vector<CListCtrlItemInfo> m_columnInfos;
  CMVFieldTable m_table;
  std::vector<SortKey> m_sortKeys;
  bool m_multipleSort = false;
};

// A text column of automatic width headed by caption, for the table a list
// shows.
CMVFieldName TextColumn(platform::UStringView caption);
// Appends text to row as its next text field.
void AddTextField(CMVFieldRow& row, platform::UStringView text);
