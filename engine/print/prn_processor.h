// The print processor of one document (CPrnProcessor): the base of every
// printer-language generator. The base decides which object goes out how
// and walks the labels; a language class writes the commands for each step
// through the job's byte sink. Every coordinate a language receives is in
// printer dots.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/document/document_processor.h"
#include "engine/objects/draw_obj.h"
#include "engine/objects/draw_text_lines.h"
#include "engine/objects/object_services.h"
#include "engine/print/job_settings.h"
#include "engine/print/printer.h"
#include "engine/print/printer_counter.h"
#include "engine/print/prn_fields.h"
#include "engine/print/prn_font_cells.h"
#include "engine/print/prn_job_format.h"
#include "engine/print/prn_object_replay.h"
#include "engine/printers/known_drivers.h"
#include "platform/gdi/mono_bitmap.h"
#include "platform/print/devmode.h"
#include "platform/text/ustring.h"

class CDrawBarcode;
class CDrawRfid;
class CDrawText;
class CLabelNo;
class CMVDocument;
class CMVFont;
class CMVPrn;
class CSameColumnRule;
class CScriptEngine;

// The document's print modes: how the job's objects change from label to
// label, chosen by ClassifyJob, each printed by its own walker. The walkers
// also hand IssueLabel, PrintLabelBody and the emit operations a mode for
// the row they issue: their own, or kPrintVariable for a row whose labels
// each have their own content and kPrintGrouped for a row that repeats one
// record's content.
enum PrintMode : int {
  kPrintStatic = 0,              // no object changes between labels
  kPrintCounter = 1,             // only printer-side counters, one common repeat
  kPrintVariable = 2,            // content changes from label to label
  kPrintGrouped = 3,             // records in groups of the same-column rule
  kPrintLabelSerial = 4,         // serial numbers that count printed labels
  kPrintLabelSerialGrouped = 5,  // such serial numbers and record groups
};

// True for the print modes that print records in groups.
inline bool IsGroupedPrintMode(int mode) {
  return mode == kPrintGrouped || mode == kPrintLabelSerialGrouped;
}

// The labels one data record prints in the grouped print modes, and the
// label number of its first one.
struct DB_SameCol_Count {
  int count = 0;
  int first = 0;
};

class CPrnProcessor : public CDocumentProcessor {
 public:
  // document may be null (a job described by its format alone); driver is
  // the known-driver row that identified the printer's language, or null.
  CPrnProcessor(CMVDocument* document, const PrnDriverEntry* driver);
  virtual ~CPrnProcessor();
  CPrnProcessor(const CPrnProcessor&) = delete;
  CPrnProcessor& operator=(const CPrnProcessor&) = delete;

  // Reads the job format from the document's page format and current layer.
  void LoadFormat();

  // The answer to a capability question (type, kind).
  virtual int QueryCapability(int type, int kind);
  // The counter command the language writes for values the printer counts;
  // the base has none.
  virtual PrinterCounterKind CounterKind() const { return PrinterCounterKind::kNone; }
  // The language's command of a stored-program step (kind 18 run a
  // program, 19 delete the stored files, 20 the power-up program's name);
  // empty for a language without stored programs.
  virtual std::string GetProgramCommand(int kind) const { return {}; }
  // Zeroes the job settings. Languages read the driver's settings here.
  virtual void BeginJob(bool port_printer);
  // The job header; the base writes nothing.
  virtual void WriteSetup(CPrinter& sink);
  // The job trailer; the base writes nothing.
  virtual void FinishJob(CPrinter& sink);
  // One row of labels with its quantity command; the base writes nothing.
  virtual void IssueLabel(CPrinter& sink, int first_label, int labels_in_row, int quantity, int copies,
                          int print_mode);
  // The largest counts one quantity command of the language takes, as its
  // printer's manual gives them: the quantity, the copies of each label,
  // and their product where the command counts every label; 0 is no limit.
  struct IssueLimits {
    int quantity = 0;
    int copies = 0;
    int labels = 0;
  };
  virtual IssueLimits MaxIssue() const { return {}; }
  // IssueLabel, then the row's commands sent to the target as one write:
  // how the walkers issue every row, so a failed write stops the job before
  // the next label is rendered. A row the quantity command cannot hold
  // goes out in pieces that add up to it, each piece a row of its own
  // numbered from its first label, so printer counters go on across them.
  void IssueRow(CPrinter& sink, int first_label, int labels_in_row, int quantity, int copies, int print_mode);
  // Sends a one-bit graphic to the printer's memory under a name.
  virtual void DownloadGraphic(CPrinter& sink, const std::string& name, const platform::MonoBitmap& bitmap);
  // Moves a point (dots) into label column `column`.
  virtual void OffsetToColumn(int& x, int& y, int column);
  // Converts a point from 0.01 mm to dots with the job's resolution.
  virtual void HimetricToDots(int& x, int& y);
  // The language's own adjustment of a point or size in dots; the base
  // leaves it.
  virtual void AdjustPoint(int& x, int& y);
  // The reference point of an object's rectangle (dots) for a rotation; the
  // base answers (0, 0).
  virtual LabelPoint GetAnchorPoint(const LabelRect& rect, int rotation);
  // The reference point of a printer-drawn barcode of symbology `btype`;
  // the anchor of its rectangle for the rotation unless the language says
  // otherwise.
  virtual LabelPoint GetBarcodeAnchor(const LabelRect& rect, int rotation, int btype);
  // Barcode data in the form the language's barcode command takes.
  virtual std::string ConvertBarcodeData(const std::string& value, int set_type);
  // Object commands; the base writes nothing.
  virtual void EmitBarcode(CPrinter& sink, int x, int y, const PrnBarcodeField& field, int print_mode);
  virtual void EmitTextField(CPrinter& sink, int x, int y, const PrnTextField& field, const std::string& text,
                             int print_mode);
  virtual void EmitLine(CPrinter& sink, int x, int y, int width, int height, int way);
  virtual void EmitBox(CPrinter& sink, int x, int y, int width, int height, int line_width);
  virtual void EmitGraphic(CPrinter& sink, int x, int y, const std::string& name);
  // An RFID tag write; the base writes nothing (a language without RFID
  // commands leaves the tag alone).
  virtual void EmitRfid(CPrinter& sink, const PrnRfidField& field, int print_mode);
  // The objects of one label in column `column`: the label's script events
  // around it, and each job object by its output mode through the emit
  // operations (printer commands, or the graphic downloaded for it). An
  // object whose commands may be kept writes those of the label before
  // again when it, its value, its place and the job are all unchanged.
  virtual void PrintLabelBody(CPrinter& sink, int label_number, int column, int print_mode);
  // True when the language's emit operations only append commands made
  // from their arguments and the job's settings to the sink (no state of
  // their own, no command kept for later): only then may a label object's
  // commands be written again from the label before. The base says no.
  virtual bool ReplaysObjectCommands() const { return false; }
  // Appends the data command of an object's field for a new value exactly
  // as the emit operations write it on a label without a printer counter:
  // a kept object's commands are written with it in place of the kept
  // value's (see NoteValueField). `ansi` is the value as WideToAnsiCString
  // gives it. The base writes nothing and notes no data command, so it is
  // never asked.
  virtual void AppendValueField(std::string& out, CDrawObj& object, const platform::UString& value,
                                const std::string& ansi, CPrnObjectReplay::ValueField field);
  // Called by a language's emit operation right after it appended the
  // data command made from the object's value, [begin, end) of the
  // pending buffer. A language that notes them must write every data
  // command of an object this way and answer AppendValueField for it.
  void NoteValueField(std::size_t begin, std::size_t end, CPrnObjectReplay::ValueField field);
  // One job object of a label in its output mode through the emit
  // operations; `value` is its value on the label (barcodes and texts).
  void EmitJobObject(CPrinter& sink, CDrawObj& object, const CLabelNo& label, const platform::UString& value,
                     int column, int print_mode);
  // Keeps why the object's value cannot print as refused_value().
  void NoteRefusal(const CDrawObj& object, platform::UStringView why);
  // When a variable's script failed while the object's value was read,
  // keeps that as the object's refusal (refused_value()) and says true.
  bool NoteFailedScript(const CDrawObj& object);
  // When a picture object drew no picture for its label (its file missing,
  // cut short, corrupt or too large), keeps that, naming the file, as the
  // object's refusal and says true: the label would go out without it.
  bool NoteFailedPicture(CDrawObj& object);
  // A setting of the print queue that the job's language has no command
  // for (or none within the printer's range), read as the job begins: the
  // job is refused, naming it, rather than printed without it. The first
  // one named is kept.
  void RefuseQueueSetting(const char* language, platform::UStringView setting);
  // Ends the job because the object's value on a label cannot print, with
  // the reason the user is told (refused_value()).
  void RefuseObjectValue(CPrinter& sink, const CDrawObj& object, platform::UStringView why);
  // Keeps why the print is refused as refused_value(): it asks for more
  // labels than label numbers count (`asked` says how many, or where).
  void RefuseLabelTotal(platform::UStringView asked);
  // The same for a barcode no symbol can be made of when the encoder's
  // error code (barcode_error.h) is the value's (too long, a character
  // outside the set), with its message; false, refusing nothing, for any
  // other code.
  bool RefuseSymbolError(CPrinter& sink, const CDrawObj& object, std::int32_t error);
  // After an object's commands: when the language ended the job for a
  // byte of the object's value, the object and the language's reason.
  void NoteRefusedValue(const CPrinter& sink, const CDrawObj& object);
  // A barcode the printer draws whose value it cannot print: the reason
  // (the encoder's message for a value its symbol cannot hold, or that
  // Code 128 has no characters beyond ASCII), empty when it can.
  static platform::UString PrinterBarcodeRefusal(const CDrawBarcode& barcode, const platform::UString& value);
  // Emits a barcode or text of a label in a label column (placed in the
  // column the label order gives) by its output mode: printer-drawn bars
  // and human-readable lines, text in the printer's resident fonts, and the
  // graphics recalled for the parts that went out as graphics. `value` is
  // the object's value on this label, as the label body read it.
  virtual void EmitContentObject(CPrinter& sink, CDrawObj& object, const CLabelNo& label,
                                 const platform::UString& value, int column, int print_mode);
  // A text object in output mode 0 with its value on this label: each
  // non-empty line of a block at its own place, a single line as one
  // field; arc text has no command.
  void EmitTextObject(CPrinter& sink, CDrawText& text, const CLabelNo& label, const platform::UString& value,
                      int placement, int print_mode);
  // One printer-font text field of an object on a label at the anchor of a
  // rectangle (dots) moved into a placement column; false, writing
  // nothing, when the rectangle runs past the label and the print is
  // refused (RefusePastEdge).
  bool EmitPrinterText(CPrinter& sink, const CDrawObj& object, const CLabelNo& label, const LabelRect& rect,
                       int placement, const PrnTextField& field, const std::string& text, int print_mode);
  // Recalls the graphic downloaded for an object (or part of it) at the
  // top-left corner of a rectangle (dots), or where its part on the label
  // stands when it was cut to the label; nothing when the graphic is not in
  // the printer.
  void EmitRecalledGraphic(CPrinter& sink, const CDrawObj& object, const LabelRect& rect, int placement,
                           int column, int print_mode);
  // The tag write of an RFID object on a label: its value, tag settings,
  // passwords and printer-side counter, variable or clock.
  PrnRfidField MakeRfidField(CDrawRfid& rfid, const CLabelNo& label, int print_mode);
  // The printer's clock field of an object: used when the language has
  // clock fields and the object's only variable is a date or time the
  // template has the printer's clock print.
  PrnClockField ClockFieldOf(const CDrawObj& object);
  // The printer font of a face for an object: the font id and cell (dots)
  // at a size (hundredths of a point) and width ratio, the object's
  // rotation and its counter settings. An empty font id when the face is
  // not a resident font of the job's printer.
  PrnTextField MakeTextField(const CDrawObj& object, platform::UStringView face, int size, int ratio,
                             int print_mode) const;
  // The stored-program field of an object on a label printed in a print
  // mode: a printer variable's number for a keyboard variable, or for a
  // counter in the counter mode, when the job is a stored program (the
  // page format's stored-form flag); nothing otherwise.
  PrnStoredField StoredFieldOf(CDrawObj& object, int print_mode);
  // The face of the document's font catalogue; null when not listed or
  // without a document.
  const CMVFont* FindJobFont(platform::UStringView face) const;
  // True when the face is one of the printer's resident fonts.
  bool IsResidentFace(platform::UStringView face) const;
  // The printer-side counter step of an object's first variable (1 without
  // a variable).
  int SerialIncrementOf(const CDrawObj& object) const;

  // The graphic names downloaded in this job and still valid, each with
  // where its bitmap starts in the object's (dots): (0, 0) but for a
  // graphic cut to the label.
  void RememberGraphic(const std::string& name, LabelPoint offset) { downloaded_[name] = offset; }
  void ForgetGraphic(const std::string& name) { downloaded_.erase(name); }

  // ---- The label's edges (prn_label_edges.cpp) ----

  // The label as it leaves the printer, in dots from its top-left corner:
  // "width" by "height" of the label format whatever its turn.
  LabelRect LabelFrameDots() const;
  // When what an object draws on a label (dots in the label, empty for
  // nothing) runs past an edge of it, into a dot wholly off the label (the
  // dot a far edge falls in is on it), the print is refused (the job ended,
  // refused_value() naming the object, the edges as the template shows
  // the label and, for a value that changes, the label) and true is said.
  // The printer would cut the text or symbol at the edge.
  bool RefusePastEdge(CPrinter& sink, const CDrawObj& object, const CLabelNo& label, const LabelRect& drawn);
  // The part of an object's graphic for a label that goes to the printer,
  // in the bitmap's pixels: the whole bitmap when it lies on the label;
  // for a line, box or picture reaching past an edge, and for a text or
  // barcode reaching past one with no ink there, the part on the label
  // (empty when none is). Null, with the print refused (RefusePastEdge),
  // when ink of a text or barcode lies past the label.
  std::optional<LabelRect> GraphicPartOnLabel(CPrinter& sink, CDrawObj& object, const CLabelNo& label,
                                              const platform::MonoBitmap& bits);
  // True when the object lies wholly on the label in the template
  // (0.01 mm).
  bool LiesOnLabel(const CDrawObj& object) const;
  // True for a line or box whose part on a label the line commands can
  // draw: a straight line, or a plain box that is not filled.
  static bool CutByCommands(const CDrawObj& object);
  // A line or box in printer commands on a label, placed in a placement
  // column: on the label (in the template, or once in dots) as one line or
  // box command; reaching past an edge, the part of it on the label as the
  // driver's page draws it, as lines: a line cut at the edges, and each
  // side of a box on the label cut there (a side wholly off it is left
  // out).
  void EmitLineOrBox(CPrinter& sink, CDrawObj& object, const CLabelNo& label, int placement);
  // A barcode's layout for a value in dots, as its commands and graphics
  // place it: the whole object, the bars and the human-readable line. For
  // a field the printer draws (output modes other than 3) `bytes` is the
  // value in the ANSI code page, which sizes the symbol and is the field's
  // data; empty otherwise.
  static void LayOutBarcodeValue(CDrawBarcode& barcode, const platform::UString& value, std::string& bytes,
                                 platform::Rect& whole, platform::Rect& bars, platform::Rect& text);

  // The per-label script globals (page, row, column as given; copy and
  // label number from the label's position) and the variables' values for
  // the label, then "OnBeginLabel". Nothing without a running script.
  void BeginLabelScript(int page, int row, int column, const CLabelNo& label);
  // "OnEndLabel" with a running script.
  void EndLabelScript();
  // The script engine of the running print (its prologue has run and the
  // print has not ended); null when no print with scripts runs.
  CScriptEngine* running_script() const override { return script_running_ ? script_.get() : nullptr; }
  // The label position of a label number.
  CLabelNo LabelPosition(int label_number) const;

  // Which graphics objects a graphics step renders and downloads.
  enum GraphicsSet { kConstantGraphics, kPerLabelGraphics };
  // Renders the graphics objects of the set for a label in a column and
  // downloads them (the objects that go out as one-bit graphics). The label
  // objects bring their bitmaps; the base has none to send.
  virtual void GraphicsStep(CPrinter& sink, GraphicsSet which, int label_number, int column);

  // Runs the job into a sink: the language's BeginJob, header, labels and
  // trailer. The sink must be open. Once a write to the sink has failed no
  // further label is rendered and no trailer written.
  void WriteJob(CPrinter& sink, bool port_printer);
  // Runs the job: output mode 0 sends it to the named printer of the
  // catalogue as a raw spooler job named after the document; any other
  // mode writes the output file, which needs no printer. A port printer's
  // job goes to the port of the label format's port settings. False when
  // the printer is not in the catalogue, the sink cannot be opened or the
  // port not served (last_error() says why).
  virtual bool RunJob(const platform::UString& printer_name, int output_mode);
  // The same into a caller's stream, written as for a port printer when
  // asked.
  bool RunJobToStream(std::ostream& stream, bool port_printer = false);
  // Makes the job of a port printer and sends it to its port, or to the
  // spooler queue of the printer the port settings name.
  bool RunPortJob(const CMVPrn& printer);
  // Why the last RunJob failed.
  const std::string& last_error() const { return last_error_; }
  // When the last job was ended because a label object's value cannot
  // print (a value too long for its symbol, a character its symbology or
  // the printer's language cannot carry): which object and why, as the
  // user is told; when the print was refused before its job began (its
  // labels cannot be counted, a driver job of more pages than one holds, a
  // setting of its printer that cannot be used), why; empty otherwise.
  const platform::UString& refused_value() const { return refused_value_; }
  // Refuses the whole job before anything of it is sent, for a reason the
  // user is told through refused_value().
  void RefuseJob(platform::UString why) { refused_value_ = std::move(why); }
  // True when the last RunJob failed because the print spooler did not
  // answer within its time-out.
  bool spooler_not_answering() const { return spooler_not_answering_; }
  // Why the last print failed, as its caller is told (KVZGetPrintErrorCPPW):
  // the refused value or job (refused_value()) when it was refused, else
  // what stopped its bytes on their way (last_error()): the spooler's own
  // words (a release whose answer was lost names the job and says to look
  // at the queue before printing again), the output file's or the port's.
  // Empty after a print that printed.
  platform::UString print_error() const;
  // Forgets the last print's failure, as a print begins.
  void ForgetPrintError();
  // Keeps why a job the print writes itself (through the printer's driver)
  // did not reach its target, as last_error().
  void FailOutput(std::string why, bool spooler_not_answering);
  // What the last print that printed tells its user besides its labels
  // (KVZGetPrintNoticeCPPW), items parted by "; ": the paper a driver job
  // laid its labels on when it is not the label's own, and a queue that
  // holds the job because it is stopped. Empty otherwise; a print begins
  // with none.
  const std::string& print_notice() const { return notice_; }
  void AddPrintNotice(const std::string& item);
  // Adds the notice of a job a stopped queue took: its labels wait there.
  void NoteQueueState(const std::string& printer, const platform::QueueState& state);

  // Prepares a print of the document: copies at least 1, the current layer
  // turned to its shown orientation, its printable objects collected and
  // classified, the print mode, the quantity cut to the data records left.
  // False (after EndPrint) when the job has no label, or more than label
  // numbers count (refused_value() says so).
  bool BeginPrint(bool printing);
  // The record groups of the grouped print modes: one per record of the
  // print ("total" records from the start record), as many labels as the
  // rule's field holds in that record (the first record "copy" labels when
  // the rule says so), each group starting where the one before it ends.
  // False, with the reason in refused_value(), when the labels add up to
  // more than label numbers count or a record's count is past that.
  bool BuildRecordGroups(const CSameColumnRule& rule);
  // Turns the layer back and forgets the job's objects and graphic names.
  void EndPrint();
  // Appends the printable objects of a list (groups entered) that lie
  // inside the label frame (0.01 mm) to the job, normalising their
  // rectangles; every object's and variable's printer field is reset. An
  // object partly inside but a tag is appended too: what a barcode or text
  // draws on each label is judged as it is written (RefusePastEdge), a
  // straight line or plain box goes out as the line commands of its part
  // on the label (EmitLineOrBox), another line or box or a picture as the
  // graphic of that part (ClassifyObject, GraphicPartOnLabel). An object
  // wholly off the frame, on any side, is left out.
  void CollectObjects(std::vector<std::unique_ptr<CDrawObj>>& objects, int frame_width, int frame_height);
  // The job list of a driver print: every printable object in order (a
  // group as itself, drawing its children), untouched; the page renderer
  // clips each to its label.
  void CollectObjectsForDriver(std::vector<std::unique_ptr<CDrawObj>>& objects);
  // Output mode and variation class of an object as far as its kind and
  // place decide: pictures, mirrored objects and lines or boxes reaching
  // past the label (format.label_width x label_height) that line commands
  // cannot cut (CutByCommands) go out as graphics, RFID as a command; the
  // other kinds keep the mode their own class gave them. Returns the
  // variation class.
  virtual int ClassifyObject(CDrawObj& object);
  // Classifies every job object (when the job speaks a printer language,
  // `language_code` not 0) and chooses the print mode from their classes;
  // `grouped` when a same-column rule groups the records.
  void ClassifyJobObjects(int language_code, bool grouped);
  // The output mode of a barcode or text object and its variation class,
  // starting from the class its value gives. A value the printer would
  // count (class 1) that the language's counter command could misread is
  // written label by label instead (class 2).
  int ClassifyContentObject(CDrawObj& object, int variation);
  const std::vector<CDrawObj*>& job_objects() const { return job_objects_; }

  // The walkers of the print modes. Each stops at the first label after a
  // write to the sink failed.
  void PrintLabels(CPrinter& sink);
  void PrintStaticJob(CPrinter& sink);
  void PrintCounterJob(CPrinter& sink);
  void PrintVariableJob(CPrinter& sink);
  void PrintGroupedJob(CPrinter& sink);
  void PrintMixedJob(CPrinter& sink);

  // Record and copy of a label number.
  void MapLabelIndex(int label_number, int& record, int& copy) const;
  // Labels of the job: the grouped modes' last group end, else copies x
  // total.
  int GetTotalLabelCount() const override;
  // Print mode from the objects' variation classes in job order, the
  // same-column rule and a bound named-variable table.
  int ClassifyJob(const std::vector<std::pair<int, int>>& classes_and_repeats, bool same_column_rule,
                  bool named_table);
  // Graphic name of an object in a column: a job-wide serial in base 36
  // behind "GRAPHIC" (or the form name), cut to the language's longest
  // name.
  std::string MakeGraphicName(int object_id, int column);
  virtual std::string GetFormName() const { return "MVFORM"; }

  CMVDocument* document() const { return document_; }

  PrnJobFormat format;
  JobSettings job;
  platform::DevModeBlock devmode;
  const PrnDriverEntry* driver_entry = nullptr;
  int language = 0;
  int print_mode = 0;
  int counter_repeat = 1;
  // The next printer variable number of a stored program; 0 at the start
  // of every job.
  int stored_field_counter = 0;
  std::vector<DB_SameCol_Count> record_groups;
  platform::UString job_name = u"MirovadDocument";

 private:
  CMVDocument* document_ = nullptr;
  std::map<long long, int> graphic_serials_;
  std::vector<CDrawObj*> job_objects_;
  int rotated_ = 0;  // orientation the layer was turned to by BeginPrint
  std::string last_error_;
  platform::UString refused_value_;
  std::string notice_;
  // The queue setting RefuseQueueSetting named during BeginJob.
  platform::UString uncarried_setting_;
  bool spooler_not_answering_ = false;
  std::map<std::string, LabelPoint> downloaded_;
  std::unique_ptr<CScriptEngine> script_;
  bool script_running_ = false;
  // The commands kept for replay, with this label's job context (refilled
  // for every label). Made by the first label that may replay: most
  // processors print nothing, and a processor small enough for the
  // allocator's per-thread cache is made and freed quickly.
  struct ReplayState {
    CPrnObjectReplay kept;
    CPrnObjectReplay::JobContext context;
  };
  ReplayState& Replay();
  std::unique_ptr<ReplayState> replay_;
  // A barcode's or text's value, read into the same room for every object
  // of every label.
  platform::UString label_value_;
  // The printer fonts MakeTextField has found in this job.
  mutable CPrnFontCells font_cells_;
  // A printer-font text's bytes in the code page, converted into the same
  // room for every text of every label.
  std::string text_bytes_;
  // A block text's lines, laid out into the same list for every label.
  CTextLineList text_lines_;
  // The data commands the object being written noted (NoteValueField).
  std::vector<CPrnObjectReplay::ValueSpan> value_spans_;
  // A value's layout shape and its Code 128 size shape, made in the same
  // room for every object of every label.
  std::string value_shape_;
  std::string size_shape_;

  // Forgets what the job kept: the objects' commands and the text faces'
  // printer fonts (a job begins or ends).
  void ForgetKeptJobState();

  // True when label objects' commands may be written again from the label
  // before in a row of this print mode: the language allows it, no script
  // runs (a script may change anything between labels), the job is no
  // stored program (its fields take numbers as they are written) and the
  // printer counts nothing (its counter fields carry variable settings).
  bool MayReplay(int print_mode) const;
  // True when an object's commands depend on nothing the replay does not
  // check: a line, box, barcode or text in printer commands without a
  // printer clock field.
  bool IsReplayable(const CDrawObj& object);
  // Sets every field of `context` to the job context every kept command is
  // checked against. Filled in place, so a label reuses the room (the label
  // format's name) of the label before.
  void FillReplayContext(CPrnObjectReplay::JobContext& context) const;
  // Writes the object's kept commands for this label when they were made
  // from the object as it is now: as kept for the same value, or with
  // fresh data commands for a value of the same layout shape. False
  // (nothing written) otherwise.
  bool ReplayObject(CPrinter& sink, std::size_t index, CDrawObj& object, const platform::UString& value,
                    int placement, int print_mode);
  // Where the pending buffer stands before an object writes its commands;
  // forgets the data commands noted for the object before.
  CPrnObjectReplay::Mark MarkObject(CPrinter& sink);
  // Keeps the commands the object wrote since `mark`, with its data
  // commands when its value has a layout shape.
  void KeepObject(CPrinter& sink, const CPrnObjectReplay::Mark& mark, std::size_t index, CDrawObj& object,
                  const platform::UString& value, int placement, int print_mode);
  // What the object's printer commands read of its value besides the data
  // commands, as bytes two values are compared in: a single-line text's
  // dot bounds; a Code 128's size shape and its human-readable line's
  // extent. False when the layout reads more of the value than that
  // (wrapped lines, another symbology, GS1, markers, a check character):
  // such an object is written afresh for each new value. `ansi` is the
  // value as WideToAnsiCString gives it.
  bool ValueLayoutShape(CDrawObj& object, const platform::UString& value, const std::string& ansi,
                        std::string& shape);
  // True, right after ValueLayoutShape of the same value, when every value
  // with other ASCII digits where this one has digits (its bytes likewise)
  // has the same shape: the object's layout reads no more of such a value
  // than its length and where its digits are.
  bool ShapeFollowsDigits(CDrawObj& object, const platform::UString& value, const std::string& ansi);

  // Makes one label's graphics between its script events, so a graphic
  // rendered from script-made content sees the label's values; its
  // constant graphics too unless `persist` (sent once for the whole job).
  void MakeScriptedLabel(CPrinter& sink, int label, int column, bool persist);
  // Issues `count` labels a whole row at a time, then the part row left
  // over, each made by MakeScriptedLabel first; `mode` is the issue mode.
  void IssueScriptedRows(CPrinter& sink, long long count, bool persist, int mode);
};
