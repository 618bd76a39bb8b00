// The data-file converter: turns a data file of one kind (delimited text or
// workbook) into a file of either kind through a list of field mappings. It
// lives as long as the main window, so files, settings and mappings stay
// from one opening of the conversion dialog to the next; the dialog binds
// it while it is open. The whole setup reads from and writes to a mapping
// XML with the root "dbsconvert".
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "client/convert/database_field.h"
#include "client/convert/source_binding.h"
#include "engine/data/text_encoding.h"
#include "engine/records/record_source.h"
#include "platform/text/ustring.h"

class CMVListCtrl;
class QComboBox;
class QListWidget;

class CTqzFileConverter {
 public:
  // The conversion dialog's controls the converter drives.
  static constexpr int kIdSourceKind = 1014;
  static constexpr int kIdTargetKind = 1017;
  static constexpr int kIdSourceList = 1047;
  static constexpr int kIdTargetList = 1048;
  static constexpr int kIdMoveRight = 1049;
  static constexpr int kIdMoveLeft = 1050;
  static constexpr int kIdMoveUp = 1051;
  static constexpr int kIdMoveDown = 1052;
  static constexpr int kIdImportSource = 1053;
  static constexpr int kIdSaveConverted = 1054;
  // The five controls each record source drives (file-name label, second
  // label, main combo, separator combo, first-line box).
  static constexpr SourceControlIds kSourceControls = {1058, 1060, 1015, 1016, 1061};
  static constexpr SourceControlIds kTargetControls = {1063, 1064, 1018, 1019, 1065};
  // The sample grid shows this many rows of the source.
  static constexpr int kSampleRows = 30;

  // Two delimited text sources with their defaults, no mappings.
  CTqzFileConverter();
  ~CTqzFileConverter();
  CTqzFileConverter(const CTqzFileConverter&) = delete;
  CTqzFileConverter& operator=(const CTqzFileConverter&) = delete;

  // Deletes every field mapping; with `data_files` also both record
  // sources.
  void Reset(bool data_files);
  // Takes the setup from a mapping XML. False, with nothing changed, when
  // the text is no XML document with the root "dbsconvert".
  bool LoadMappingXml(const platform::UString& text);
  // The setup as a mapping XML, indented, without declaration.
  bool SaveMappingXml(platform::UString& text) const;

  // Binds the conversion dialog (its controls found by their ids) and its
  // sample grid, fills the kind combos and lists and hands the record
  // sources their controls. A null dialog unbinds; the dialog unbinds
  // before it goes.
  void BindDialog(QWidget* dialog, CMVListCtrl* grid);
  // A command of the dialog's controls (control id and notification):
  // the moves, the kind changes, import and save, then whatever the record
  // sources handle. True when handled; false while unbound.
  bool HandleCommand(int id, int notification);
  // Re-links the target fields to the source fields, lists the unmapped
  // source fields and the target fields and selects the kinds.
  void RefreshFieldLists();
  // Lists the target fields as "[source] target", numbering them.
  void RefreshTargetList();
  // Fills both kind combos ("文本文件", "EXCEL文件").
  void FillKindCombos();
  // The sample rows of the last import.
  const CMVFieldTable& Sample() const { return m_sample; }

  CMVDatabase* Source() const { return m_source.source.get(); }
  CMVDatabase* Target() const { return m_target.source.get(); }
  const std::vector<std::unique_ptr<CTqzDatabaseField>>& SourceFields() const { return m_sourceFields; }
  const std::vector<std::unique_ptr<CTqzDatabaseField>>& TargetFields() const { return m_targetFields; }

 private:
  // A record source with the binding that drives its controls.
  struct Side {
    std::unique_ptr<CMVDatabase> source;
    std::unique_ptr<CTqzSourceBinding> binding;
  };

  // Makes `source` the side's record source; its binding takes over the
  // controls of the one before.
  static void ReplaceSource(Side& side, std::unique_ptr<CMVDatabase> source);
  void MoveRight();
  void MoveLeft();
  void MoveUp();
  void MoveDown();
  void KindChanged(Side& side, int combo_id);
  void ImportSource();
  void SaveConverted();
  // One source field per column of the table, in order.
  void TakeSourceFields(const CMVFieldTable& table);
  // Whether a target field takes its value from a source field: the same
  // name (case ignored) when the source's first line holds names, else the
  // same column as the target's last link.
  bool Links(const CTqzDatabaseField& target, int linked_index, const CTqzDatabaseField& source) const;
  // The selected row of a list box and the field list index it holds, -1
  // when none.
  int SelectedField(int list_id) const;
  template <class T>
  T* Control(int id) const {
    return m_dialog != nullptr ? m_dialog->findChild<T*>(QString::number(id)) : nullptr;
  }
  // Tells the user an import or export failed, with the record source's
  // reason.
  void ReportFailure(const char16_t* text, const CMVDatabase& source) const;
  // Keeps the encoding of a delimited text file just read.
  void TakeTextEncoding(const CMVDatabase& source);

  Side m_source;
  Side m_target;
  std::vector<std::unique_ptr<CTqzDatabaseField>> m_sourceFields;
  std::vector<std::unique_ptr<CTqzDatabaseField>> m_targetFields;
  // The sample rows of the last import, shown again when the dialog opens
  // anew.
  CMVFieldTable m_sample;
  QPointer<QWidget> m_dialog;
  QPointer<CMVListCtrl> m_grid;
  // The encoding of the text file read last, in which a text file is
  // written: the user's own (UTF-8 until a text file is read).
  TextEncoding m_textEncoding = TextEncoding::kUtf8;
};
