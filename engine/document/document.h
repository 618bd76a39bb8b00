// One open label template: its page and data-connection formats, layers of
// label objects, variables, print-time input items and web metadata, with
// opening, closing, reading and writing of the template XML.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/xml_load.h"
#include "engine/data/odbc_snapshot.h"
#include "engine/data/script_engine.h"
#include "engine/data/text_rows.h"
#include "engine/data/variable.h"
#include "engine/document/document_processor.h"
#include "engine/document/form_item.h"
#include "engine/document/record_choice.h"
#include "engine/document/template_source.h"
#include "engine/fonts/fonts_enum.h"
#include "engine/format/database_format.h"
#include "engine/format/page_format.h"
#include "engine/objects/document_context.h"
#include "engine/objects/label_layer.h"
#include "platform/base/file_stamp.h"
#include "platform/gdi/bitmap_handle.h"
#include "platform/text/ustring.h"

class CMVDatabase;

// The attribute of a template's root that marks content fetched through a
// template address: whoever reads the template again keeps its files fenced
// in. Reading never clears a mark, so a served template cannot lift it.
inline constexpr char kDownloadedAttribute[] = "downloaded";

// The attribute of a data-source definition that tells why the bound data
// did not load (the definition has it only then).
inline constexpr char kLoadErrorAttribute[] = "loaderror";

// The record count of a document whose data connection did not load (its
// reason in m_boundDataError). Such a document opens, but does not print.
inline constexpr int kBoundDataFailed = -2;

class CMVDocument : public CDocumentContext {
 public:
  CMVDocument();
  virtual ~CMVDocument();
  CMVDocument(const CMVDocument&) = delete;
  CMVDocument& operator=(const CMVDocument&) = delete;

  // Opens a template file, an older-format file or a template address.
  // False when it cannot be opened or read; the document is then closed,
  // with the settings it had before (a refused read changes nothing else).
  bool Open(const platform::UString& path);
  // Opens from XML text; false when the text is not a well-formed template.
  bool LoadFromXmlText(platform::UStringView xml);
  // The same from text already decoded to UTF-8.
  bool LoadFromXmlUtf8(std::string_view xml);
  // Reads the document from a loaded tree; false for a damaged data
  // connection record (see CDatabaseFormat::ReadXml). A refused read
  // leaves the document closed, with the settings it had before (unless
  // m_deletedIfRefused).
  bool ParseXml(const pugi::xml_document& doc);
  // Removes the content: layers with their objects (and the variables only
  // they used), print-form items.
  void Close();
  // Writes the indented document XML to a path, atomically: a failed save
  // leaves the old file as it was. The path member does not change.
  bool Save(const platform::UString& path);
  // Builds the document XML into an empty tree, indented or not.
  void WriteXml(pugi::xml_document& doc, bool indent) const;
  // The document XML without indentation, declaration first.
  void GetXml(platform::UString& text) const;

  // The longest side of a thumbnail, in pixels: a bitmap of this size on
  // both sides already takes 256 MB.
  static constexpr int kMaxThumbnailSide = 8192;
  // A thumbnail of the current layer fitted into width x height pixels (a
  // new bitmap the caller deletes, null when none was made); flags as
  // CMVViewInfo::RenderToBitmap, extra unused. Sides below 1 or above
  // kMaxThumbnailSide make none. Defined beside the view.
  bool RenderThumbnail(int width, int height, platform::HBitmap& bitmap, int flags, int extra);
  // The thumbnail outlined and sized to the label as base64 PNG text; text
  // unchanged when nothing could be rendered or encoded.
  void GetThumbnailBase64(int width, int height, platform::UString& text);

  // The old id becomes the parent id; the given text (empty for null) the id.
  void SetDocumentId(const char16_t* id);

  // Named variables (named_variables.cpp). A variable is addressed by its
  // share name, or by "_VARIABLE_" and its id in the Ex forms.
  // The share names that are not empty, joined by "\n".
  platform::UString GetNamedVarNames() const;
  // One line per variable shown by a text or barcode object: "%s\t%d" of
  // share name and id, or "_VARIABLE_%d\t%d" without a share name.
  platform::UString GetNamedVarNamesEx() const;
  // The current value of the variable of that share name; empty when none.
  platform::UString GetNamedVarValue(platform::UStringView name) const;
  platform::UString GetNamedVarValueEx(platform::UStringView key) const;
  // Stores a value and refreshes the current layer's objects: kvz_result::kOk, or
  // kvz_result::kNoVariable when no variable has the name. An unchanged value refreshes nothing.
  int SetNamedVariable(platform::UStringView name, platform::UStringView value);
  int SetNamedVariableEx(platform::UStringView key, platform::UStringView value);
  // The first variable whose share name equals `name` exactly; null when
  // none or the name is empty.
  CVariable* FindNamedVariable(platform::UStringView name) const;

  // Print-time input items.
  void LoadPrintForm(pugi::xml_node printform);
  void SavePrintForm(pugi::xml_node printform) const;
  bool GetPrintFormItem(int index, int& type, platform::UString& prompt, platform::UString& varName) const;
  void ClearPrintForm();
  // Appends an edit item (type 1); any other type adds nothing: false.
  bool AddPrintFormItem(int type, const char16_t* prompt, const char16_t* varName);

  // Printer selection and printing are the print layer's
  // (engine/print/document_printer.h).
  // Replaces the printer-resident faces of the font catalogue by those of
  // the page format's language at its horizontal resolution (none for
  // language 0); to the driver-font list when the page prints through the
  // driver.
  void RefreshPrinterFonts();
  // Whether the objects are laid out as the last read (ParseXml) left them
  // for the printer fonts and the resolution the page format names now: the
  // page's language, resolution, printer family and driver printing are
  // those the read laid them out for, and the font catalogue is unchanged
  // since. The read's record is dropped either way, so only the printer
  // settling that directly follows a read relies on it.
  bool TakeReadLayout();

  // Bound data (bound_data.cpp). The current record is the page format's
  // start record, counted from 1.
  // Loads the records of the data connection: a delimited text file (found
  // again by its name in the document's folder when it has moved; the data
  // connection then keeps the new path), a workbook's sheet (.xlsx or
  // .xls, found again the same way) or an ODBC table.
  // A document from a template address reads data files and file databases
  // only from the user's own folders (see data_source_limits.h); a source
  // refused so counts as one that cannot be read. Record count afterwards:
  // the records read, -1 for no data, kBoundDataFailed (-2) when the source could not be read,
  // the reason then in m_boundDataError. Never throws.
  void LoadBoundData();
  // Before a print, a search or the data-source definition: loads the data
  // connection again when its source may have changed since the last load,
  // so that each reads it as it is now. A data file is read again when its
  // stamp (size, modification time, inode) or that of the file looked for
  // beside the template differs, or when the last read held back a last
  // line still being written and the file has stopped changing since; a
  // table only when its last load failed, as nothing tells cheaply whether
  // it changed, and only with `retryTable` (a connection may take long to
  // fail; the data-source definition does not wait for one). The current
  // record is the one its caller chose, found
  // again in the records read (RecordChoice), or it is lost, saying why.
  // Such a read of a changed text file leaves out a last line without its
  // line end while the file is still being written (modified within the
  // last two seconds): it is no record yet. Nothing for data never loaded
  // (a caller's record source, an open that skipped the data).
  void RefreshBoundData(bool retryTable = true);
  // Drops the records, a bound record source (deleted when the document
  // owns it), the files the last load looked at and the reason of a failed
  // load: record count -1, column count 0.
  void ReleaseBoundData();
  // The text of one field of record `record` (from 1): of a caller's
  // record source by field name (case ignored) or else by column index, of
  // a text file or a workbook by column index (from 0), of an ODBC table by
  // field name (numbers without trailing zeros); empty when there is no
  // such record or field.
  // The script engine of the print running for this document, in which
  // script variables compute their values; null outside a print with
  // scripts.
  CScriptEngine* PrintScriptEngine() const override;
  platform::UString GetRecordFieldValue(int record, platform::UStringView fieldName,
                                        int column) const override;
  // Stores the current record's values in the record-bound variables (data
  // fields, serials that start from a field) and refreshes their objects,
  // then lets the layers' scripts follow.
  void RefreshRecordVariables();
  // After `printed` labels went out: the current record moves on by that
  // many (at most to the last record), serial and data-field variables are
  // recomputed and their objects refreshed.
  void AfterPrintChange(int printed);
  // Moves the start record to the first record matching `text` by the
  // data connection's search configuration, in the data as it is now
  // (RefreshBoundData); false when there is no data, the search field is
  // unknown or nothing matches.
  bool SearchRecord(platform::UStringView text);
  // Makes record `record` (from 1, counted in the records as last read) the
  // current one, as given, when the document has records or its data did
  // not load (then counted in the records the next read finds); nothing
  // otherwise.
  void ChooseRecord(int record);
  // Why a print cannot print from the current record: the chosen record
  // is not in the data as last read (RecordChoice::lost), it is before the
  // first record ("… has no record 0"), or there is no record from it on
  // ("… has no record after record N", with "yet" while a last line is held
  // back as still being written). Empty when it can.
  platform::UString WhyCurrentRecordCannotPrint() const;
  // A path whose root does not exist here (a bare name, a relative path, a
  // drive or network path of another system) placed in the document's
  // folder; a path on an existing root unchanged.
  platform::UString ResolveRelativePath(platform::UStringView path) const;

  // Record sources (record_binding.cpp).
  // Binds a caller's record source: the bound data is released, then the
  // source's record set supplies the records (its row count is the record
  // count, its first row's field count the column count). The document
  // deletes the source on release when `owned`. A null source only
  // releases. Always true.
  bool SetRecordSource(CMVDatabase* source, bool owned);
  // Binds the table of named-variable values (null: no table); a previous
  // table handed over as owned is deleted. Always true.
  bool SetNamedVarTable(CMVDatabase* table, bool owned);
  // The data connection as a record source definition XML ("mvdbsfile"):
  // false for an unknown connection, one without a file name, and an ODBC
  // connection that loaded. When the last load of the bound data failed,
  // the definition carries the reason in the attribute kLoadErrorAttribute;
  // an ODBC connection then gives a definition of its kind ("ODBC") with
  // the reason alone.
  bool GetDataSourceDefinition(platform::UString& xml) const;
  // The named-variable table's column of that name (case ignored); -1
  // without a table or such a column.
  int FindNamedVarColumn(platform::UStringView name) const override;
  // The text of (row, column) of the named-variable table; false outside.
  bool GetNamedVarFieldText(int row, int column, platform::UString& text) const override;

  // Removes a variable from the list and deletes it. While the document
  // closes, removals are gathered and done in one pass.
  void RemoveVariable(CVariable* var) override;

  // What the document's variables and objects reach through their context.
  CPageFormat& PageFormat() override { return m_pageFormat; }
  const CPageFormat& PageFormat() const override { return m_pageFormat; }
  const std::vector<std::unique_ptr<CVariable>>& Variables() const override { return m_variables; }
  std::uint64_t* ValuePassSlot() override { return &m_valuePass; }
  bool LayingOutEveryObject() const override { return m_layingOutRead; }
  int RecordCount() const override { return m_recordCount; }
  CScriptEngine& ScriptEngine() override { return m_scriptEngine; }
  const platform::UString& DocumentPath() const override { return m_path; }
  bool UserFoldersOnly() const override { return m_fromTemplateAddress; }
  CDatabaseFormat& DatabaseFormat() override { return m_databaseFormat; }

  LabelTemplate m_template;
  platform::UString m_version;
  platform::UString m_tag;
  platform::UString m_docId;
  platform::UString m_parentId;
  CPageFormat m_pageFormat;
  CDatabaseFormat m_databaseFormat;
  // The faces text can be set in: the installed outline faces, read with
  // the template, then the printer's resident fonts. The document's objects
  // reach it through their object services.
  CFontsEnum m_fonts;
  std::vector<std::unique_ptr<CVariable>> m_variables;
  std::vector<std::unique_ptr<CLabelLayer>> m_layers;
  CLabelLayer* m_currentLayer = nullptr;
  std::vector<std::unique_ptr<CFormItemBase>> m_printForm;
  // The script host of evaluations outside a print.
  CScriptEngine m_scriptEngine;
  int m_recordCount = -1;
  int m_columnCount = 0;
  // Why the last load of the bound data failed (record count -2); empty
  // otherwise.
  platform::UString m_boundDataError;
  // The data files the last load of the bound data looked at, each
  // stamped before it was read (RefreshBoundData); none once released.
  std::vector<platform::FileStamp> m_boundFiles;
  // How the current record was chosen (RefreshBoundData finds it again).
  RecordChoice m_recordChoice;
  // When the last read held back the last line of a text file as still
  // being written: the file's modification time then, in nanoseconds.
  std::optional<std::int64_t> m_heldLineModifiedNs;
  // Why the last print refused to print from its current record
  // (WhyCurrentRecordCannotPrint); empty when it did not.
  platform::UString m_printRecordError;
  // One raw line per record of a bound text file, in file order.
  CompactTextRows m_textRows;
  // The rows of a bound ODBC table.
  COdbcSnapshot m_odbcRows;
  // The cell texts of a bound workbook's records, row by row.
  std::vector<std::vector<platform::UString>> m_sheetRows;
  // A caller's record source supplying the records (null when none) and
  // the same object when the document deletes it.
  CMVDatabase* m_recordSource = nullptr;
  std::unique_ptr<CMVDatabase> m_ownedRecordSource;
  // The named-variable table (null when none) and the same object when
  // owned.
  CMVDatabase* m_namedVarTable = nullptr;
  std::unique_ptr<CMVDatabase> m_ownedNamedVarTable;
  int m_handle = 0;
  bool m_skipBoundData = false;
  // Set by a caller that deletes the document when its read is refused (an
  // open export's new document): nothing of the document before the read
  // is kept aside then, as nobody looks at it again.
  bool m_deletedIfRefused = false;
  // Set by Open when the content came from a template address: someone
  // else wrote it, so its data connection and its pictures are limited to
  // the user's folders. Every copy written of it (a save, the XML text)
  // carries the mark kDownloadedAttribute, which sets this again when the
  // copy is read.
  bool m_fromTemplateAddress = false;
  platform::UString m_path;
  // The print processor of the printer's language; null until a printer is
  // selected, and for languages this engine has no generator for. Made by
  // the print layer's CreatePrinterDriver.
  std::unique_ptr<CDocumentProcessor> m_processor;

 private:
  // WriteXml's tree; without `variables`, a variables element that holds
  // any holds only the mark Save writes them in place of.
  void WriteTree(pugi::xml_document& doc, bool variables) const;
  // Lists the installed outline faces in the font catalogue, replacing
  // everything in it.
  void LoadInstalledFaces();
  // Reads the label form; false when a layer's objects nest too deep to be
  // read (the form then read only in part).
  bool ReadLabelForm(pugi::xml_node labelform);

  // What the printer-resident faces of the font catalogue are made from.
  struct PrinterFontsSource {
    int language = 0;
    int dpiX = 0;
    int dpiY = 0;
    platform::UString family;
    std::uint8_t driver = 0;
    bool operator==(const PrinterFontsSource&) const = default;
  };
  // The printer fonts and the catalogue a read laid the objects out with.
  struct ReadLayout {
    PrinterFontsSource fonts;
    std::uint64_t catalogueStamp = 0;
  };
  // The source of the printer fonts the page format names now.
  PrinterFontsSource CurrentPrinterFontsSource() const;
  // RefreshPrinterFonts with the source found beforehand.
  void UsePrinterFonts(const PrinterFontsSource& source);

  // Set by a read that laid the objects out; cleared by Close and by
  // TakeReadLayout.
  std::optional<ReadLayout> m_readLayout;
  // While Close runs: whether a variable was dropped (marked
  // m_droppedOnClose), to be taken out of the list when it ends.
  bool m_closing = false;
  bool m_droppedOnClose = false;
  // While a read lays the objects out (LayingOutEveryObject).
  bool m_layingOutRead = false;
  // The print value pass in force (ValuePassSlot). Last: the members read
  // while a template opens keep their places.
  std::uint64_t m_valuePass = 0;
};
