// The print dialog "标签打印": the member's print list, the chosen
// template opened in the engine with its preview and its print-time
// prompts, the printer and its settings, the quantity and copies, a data
// file whose records are printed one after another, and after a print the
// template kept in the cache as printed, a print log and a recent entry.
//
// The record source handed to the engine stays this dialog's: the engine
// only borrows it. It is let go by the engine (or its document closed)
// before it is replaced or destroyed, so the engine never holds a source
// that is gone.
#pragma once

#include <QFrame>
#include <QImage>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "client/common/background_calls.h"
#include "client/document/label_document.h"
#include "client/templates/template_helper.h"
#include "engine/dialogs/resize_dialog.h"
#include "platform/text/ustring.h"

class CMVDatabase;
class CTqzGlobalInfo;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The preview area: paints the preview image centred into its contents.
// The image is drawn for one size and never enlarged, so the area asks for
// a new one whenever it grows or shrinks.
class CTqzPreviewFrame : public QFrame {
 public:
  explicit CTqzPreviewFrame(QWidget* parent = nullptr);
  // Replaces the image and repaints.
  void SetImage(QImage image);
  const QImage& image() const { return m_image; }
  // Called once the size changed (once for the changes of one pass of the
  // event loop), to set an image for the new size.
  void SetResizedHandler(std::function<void()> handler) { m_resized = std::move(handler); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage m_image;
  std::function<void()> m_resized;
  bool m_resizePending = false;
};

class CTqzPrintDlg : public CResizeDialog, public CTqzInputControls {
  Q_OBJECT

 public:
  // Control ids.
  static constexpr int kIdTemplate = 1014;
  static constexpr int kIdPreview = 1013;
  static constexpr int kIdSizeText = 1044;
  static constexpr int kIdPrinter = 1035;
  static constexpr int kIdPrinterSetup = 1036;
  static constexpr int kIdQuantity = 1037;
  static constexpr int kIdCopies = 1039;
  static constexpr int kIdPrint = 1041;
  static constexpr int kIdExit = 2;
  static constexpr int kIdImport = 1045;
  static constexpr int kIdDataFile = 1071;
  static constexpr int kIdDataInfo = 1072;
  static constexpr int kIdPrintStatus = 1073;
  static constexpr int kIdStartRecord = 1042;
  static constexpr int kIdFirstRecord = 1046;
  static constexpr int kIdPrevRecord = 1047;
  static constexpr int kIdNextRecord = 1048;
  static constexpr int kIdLastRecord = 1049;
  static constexpr int kIdGotoRecord = 1050;
  // Quantity and copies range.
  static constexpr int kMinCount = 1;
  static constexpr int kMaxCount = 32767;

  // info is not owned and outlives the dialog; preselected_id names the
  // template to choose first (empty: the first of the list).
  CTqzPrintDlg(CTqzGlobalInfo* info, const QString& preselected_id, QWidget* parent = nullptr);
  // Closes the document before the record source it borrows goes.
  ~CTqzPrintDlg() override;

  // Where the service calls run: the window's calls (not owned; they
  // outlive the dialog, which may close before their answers come), or
  // null for the dialog's own, which it waits for when it goes. Set it
  // before the dialog shows.
  void SetBackgroundCalls(CTqzBackgroundCalls* calls) { m_calls = calls != nullptr ? calls : &m_ownCalls; }
  // Whether the dialog waits for the service.
  bool Busy() const { return m_waiting > 0; }
  // Whether the dialog works from the local cache, the service not
  // answering.
  bool Offline() const { return m_offline; }

  // Reads the print list, fills the template and printer boxes, sets the
  // counts to 1 and chooses the preselected template.
  void OnInitDialog();
  // Fetches the chosen template through the cache and opens it: preview,
  // prompts, printer, size line and the record source of its data
  // connection (not yet bound to the document).
  void OnCbnSelchangeTemplate();
  // Sets the chosen printer on the document and rebuilds the size line.
  void OnCbnSelchangePrinter();
  // Sets the chosen printer and shows the engine's printer settings.
  void OnBnClickedPrinterSetup();
  // Prints the quantity (cut to the records left) with the copies; after a
  // success the record position moves on, the bookkeeping follows and the
  // dialog says how many labels went to which printer; a failure says why.
  void OnBnClickedPrint();
  // Enter: moves from prompt to prompt and on to the quantity, from the
  // quantity to the copies and from there to the print button; anywhere
  // else it prints. A second Enter never prints the same labels again, and
  // a held key's repeated presses do nothing.
  void OnBnClickedOk();
  // Imports the data file chosen by the user and binds it to the document;
  // a file that gives no records leaves none bound and nothing to print
  // until a file does. The focus then goes
  // where it goes after choosing a template.
  void OnBnClickedImportData();
  void OnBnClickedFirstRecord();
  void OnBnClickedPrevRecord();
  void OnBnClickedNextRecord();
  void OnBnClickedLastRecord();
  void OnBnClickedGotoRecord();

  // The widget of a control id, or null.
  QWidget* control(int id) const;
  QComboBox* template_box() const { return m_templateBox; }
  QComboBox* printer_box() const { return m_printerBox; }
  QSpinBox* quantity_box() const { return m_quantity; }
  QSpinBox* copies_box() const { return m_copies; }
  QLineEdit* input_edit(int index) const { return m_edits[static_cast<std::size_t>(index)]; }
  QLabel* prompt_text(int index) const { return m_prompts[static_cast<std::size_t>(index)]; }
  CTqzPreviewFrame* preview() const { return m_preview; }
  CTqzLabelDocument& document() { return m_document; }
  CMVDatabase* record_source() const { return m_recordSource.get(); }

  // The input controls, by id (prompts 1015-1024, edits 1025-1034).
  QString ControlText(int id) const override;
  void SetControlText(int id, const QString& text) override;
  void ShowControl(int id, bool shown) override;

 protected:
  // The first showing initialises the dialog, as its creation does on
  // the desktop it came from.
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Builds the controls and their layout.
  void CreateControls();
  // Fills the template box from the list read and chooses the preselected
  // template; offline: the list came from the local cache, as the status
  // line says.
  void TakeTemplateList(std::vector<CTqzTemplateItem> templates, bool offline);
  // Opens the fetched template `fetched` of list entry `index`; from_cache:
  // the service did not answer and the cache gave it (the dialog is then
  // offline).
  void OpenFetched(int index, const CTqzTemplateItem& fetched, bool from_cache);
  // The status text with the offline note below it while the dialog works
  // from the cache.
  QString WithOfflineNote(const QString& text) const;
  // Shows that the dialog waits for the service (the template box and the
  // print button off, a busy cursor), counting the calls it waits for.
  void WaitFor(bool start);
  // Shows the record at 0-based position p and what the buttons allow.
  void ShowRecord(int position);
  // Moves to a record the navigation allowed and tells the engine.
  void MoveToRecord(int position);
  // Bookkeeping after a successful print.
  void OnPrinted(const platform::UString& template_id, const platform::UString& printer_name, int quantity,
                 int copies);
  // Asks the engine for a preview of the preview area with the objects of
  // variable mark_id marked (0: none); kept for a new size of the area.
  void RefreshPreview(int mark_id);
  // Lets the engine let go of the record source, then deletes it.
  void DropRecordSource();
  // After an import the source refused: no records bound or held, the
  // document's data fields empty, printing off.
  void RefuseRecords();
  // No template open, and why (warned and on the status line): the one
  // chosen could not be fetched or opened. Nothing prints until one opens.
  void ShowNoTemplate(const QString& why);
  // The print button and the status line for the open template: its note,
  // and that a data file is to be imported when it prints records and has
  // none.
  void ShowPrintState();
  // Whether the open template prints records and holds none.
  bool NeedsRecords() const;
  // Whether a print may start: a document open, no service call waited
  // for, and records when the template prints records.
  bool CanPrint() const;
  // The number of input edits shown.
  int ShownInputCount() const;
  // The index (0-9) of an input edit, -1 for any other widget.
  int InputIndexOf(const QObject* widget) const;
  // Focus after choosing a template and after printing.
  void FocusFirstInput();
  void OnInputChanged(int index);
  void OnInputFocused(int index);
  int RecordCount() const;

  CTqzGlobalInfo* m_info;
  CTqzBackgroundCalls* m_calls = &m_ownCalls;
  int m_waiting = 0;
  // The service did not answer: templates come from the local cache.
  bool m_offline = false;
  // The time of the last release of Enter (0: none yet), which a repeat of
  // the key shares with the press that follows it.
  quint64 m_enterReleasedAt = 0;
  platform::UString m_preselectedId;
  CQvkTemplateHelper m_helper;
  // Index of the chosen record of the helper's list; -1 before a choice.
  int m_selected = -1;
  // Declared before the document: the document closes first and the source
  // it may still borrow goes after it.
  std::unique_ptr<CMVDatabase> m_recordSource;
  // The document the record source is lent to; 0 when it is lent to none.
  // Handles are never used twice, so a closed document's handle never
  // names the open one.
  int m_sourceLentTo = 0;
  // What the status line says of the open template (a printer not here),
  // empty when nothing.
  QString m_templateNote;
  // The variable the preview marks.
  int m_previewMark = 0;
  CTqzLabelDocument m_document;
  bool m_initialised = false;

  QComboBox* m_templateBox = nullptr;
  CTqzPreviewFrame* m_preview = nullptr;
  QLabel* m_sizeText = nullptr;
  std::array<QLabel*, kPairCount> m_prompts{};
  std::array<QLineEdit*, kPairCount> m_edits{};
  QComboBox* m_printerBox = nullptr;
  QPushButton* m_setupButton = nullptr;
  QSpinBox* m_quantity = nullptr;
  QSpinBox* m_copies = nullptr;
  QPushButton* m_printButton = nullptr;
  // The end of the last print, or why it failed.
  QLabel* m_printStatus = nullptr;
  QPushButton* m_exitButton = nullptr;
  QPushButton* m_importButton = nullptr;
  QLabel* m_dataFile = nullptr;
  QLabel* m_dataInfo = nullptr;
  QLineEdit* m_startRecord = nullptr;
  QPushButton* m_firstButton = nullptr;
  QPushButton* m_prevButton = nullptr;
  QPushButton* m_nextButton = nullptr;
  QPushButton* m_lastButton = nullptr;
  QPushButton* m_gotoButton = nullptr;
  // Declared last, so that calls still running end before the rest goes.
  CTqzBackgroundCalls m_ownCalls;
};
