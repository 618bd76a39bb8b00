// The EPL2 generator (CEPLPrinter): the job header from the driver's own
// settings, one EPL2 form per row of labels ("N" ... "P"), barcode,
// printer-font text, line, box and PCX graphic commands, and printer-side
// counters through a stored form ("FK"/"FS" ... "FE", "FR", "?").
//
// Field data never changes the command stream: quoted data has its quote
// and backslash escaped ("\"", "\\"), and a value holding CR, LF or NUL
// (which would end the command line) is refused: the job is dropped with a
// clear reason instead of being sent.
//
// The counter numbers of a stored form run from 0 in every row (each row
// stores its form anew) and end at 9, the last counter EPL2 has; a row
// needing more counters is refused the same way.
#pragma once

#include <string>
#include <string_view>

#include "engine/print/prn_processor.h"

class CEPLPrinter : public CPrnProcessor {
 public:
  CEPLPrinter(CMVDocument* document, const PrnDriverEntry* driver);

  // The settings the job header is written from, filled by BeginJob.
  struct Settings {
    int keep_speed = 0;
    int print_speed = 0;
    int keep_darkness = 0;
    int darkness = 0;
    int media_type = 0;  // 0 direct thermal
    int keep_media_tracking = 0;
    int media_tracking = 0;  // 0 continuous, 1 gap, 2 black mark
    int keep_print_mode = 0;
    int print_mode = 0;  // 0 to 5
    int backup_a = 0;
    int backup_b = 0;
    int cut_position = 0;
    int form_length = 0;
    int option_s = 0;
    int gap_offset = 0;
    int mark_offset = 0;
    // The gap or mark of a queue's media in dots (prn::MediaOfQueue); -1
    // for a driver's, which is the label format's row gap.
    int queue_gap = -1;
    // A queue's direct-thermal media without a print mode: "OD" alone.
    int direct_thermal_alone = 0;
    // A queue's offsets of the label image, dots right and down, added to
    // the reference point "R".
    int queue_left = 0;
    int queue_top = 0;
  };

  // Capability 1 (largest module): 4 for EAN/UPC, 8 otherwise;
  // capability 2: the symbologies EPL2 has no command for are graphics.
  int QueryCapability(int type, int kind) override;
  PrinterCounterKind CounterKind() const override { return PrinterCounterKind::kEplCounter; }
  // Zeroes the settings and reads the driver's private settings in the
  // layout its known-driver row or its settings header names, else (no
  // layout, or a block too short for the one it names) the queue's
  // settings kept in the block: none sends no command.
  void BeginJob(bool port_printer) override;
  void WriteSetup(CPrinter& sink) override;
  void IssueLabel(CPrinter& sink, int first_label, int labels_in_row, int quantity, int copies,
                  int print_mode) override;
  // "P" (PPLB's "W") takes 1 to 65,535 label sets and as many copies of each.
  static constexpr int kMaxLabelSets = 65535;
  IssueLimits MaxIssue() const override { return {kMaxLabelSets, kMaxLabelSets, 0}; }
  // "GK" and "GM" with the graphic as a PCX image.
  void DownloadGraphic(CPrinter& sink, const std::string& name, const platform::MonoBitmap& bitmap) override;
  void OffsetToColumn(int& x, int& y, int column) override;
  void HimetricToDots(int& x, int& y) override;
  LabelPoint GetAnchorPoint(const LabelRect& rect, int rotation) override;
  // Code 128 marker coding as the printer's automatic Code 128 takes it:
  // the data characters alone, a caret as itself; a value needing a
  // function character other than GS1's leading FNC1 gives an empty
  // result.
  std::string ConvertBarcodeData(const std::string& value, int set_type) override;
  void EmitBarcode(CPrinter& sink, int x, int y, const PrnBarcodeField& field, int print_mode) override;
  void EmitTextField(CPrinter& sink, int x, int y, const PrnTextField& field, const std::string& text,
                     int print_mode) override;
  void EmitLine(CPrinter& sink, int x, int y, int width, int height, int way) override;
  void EmitBox(CPrinter& sink, int x, int y, int width, int height, int line_width) override;
  void EmitGraphic(CPrinter& sink, int x, int y, const std::string& name) override;
  // The head of a barcode command "B<x>,<y>,<rotation>,<selector>,<narrow>,
  // <wide>,<height>,<B|N>," for a kind (a symbology number, or EPL2's own
  // kinds of derived languages).
  virtual std::string FormatBarcodeCommand(int rotation, int x, int y, int kind, bool gs1, int narrow,
                                           int wide, int height, bool readable) const;

  // The job header as text.
  std::string SetupText() const;
  // A value between double quotes with its quote and backslash escaped.
  static std::string Quoted(std::string_view value);
  // The rotation digit of a quarter-turn code: 1 and 3 exchanged.
  static int RotationDigit(int rotation);
  // Text magnifications of a field: the cell over the font's own cell,
  // exchanged for rotations 1 and 3, each 1 to 9.
  static void Magnifications(const PrnTextField& field, int& horizontal, int& vertical);

  const Settings& settings() const { return settings_; }

 protected:
  // The settings a queue keeps in the block; what it does not carry is
  // kept by the printer.
  void ReadQueueSettings();
  // The darkness steps of the language's darkness command (EPL2's "D": 0
  // to 15), the scale a queue's darkness is read on.
  virtual int QueueDarknessSteps() const;
  // The speed selection of a queue's speed in micrometres per second.
  virtual int QueueSpeedSelection(int micrometres_per_second) const;
  // Data of a barcode field by symbology: Code 39 upper-cased, UPC-E
  // without its check digit, Code 128 converted for `set_type`; false when
  // the value cannot be sent (the job is refused).
  bool BarcodeData(const PrnBarcodeField& field, int set_type, std::string& data);
  // The barcode command of a field with the command head of `kind`, its
  // data or counter reference, and the counter's declaration.
  void WriteBarcode(CPrinter& sink, int x, int y, const PrnBarcodeField& field, int print_mode, int kind);
  // The command head of a barcode field of `kind` (FormatBarcodeCommand
  // here) in dots: narrow module `narrow`, wide module `wide`, bars
  // `height` high; `data` is what the field carries.
  virtual std::string BarcodeHead(int x, int y, const PrnBarcodeField& field, int kind, int narrow, int wide,
                                  int height, const std::string& data) const;
  // Refuses the job when the value cannot stay inside a quoted field.
  bool CheckValue(CPrinter& sink, std::string_view value) const;
  // The language a refusal names.
  virtual const char* LanguageName() const { return "EPL2"; }
  // Whether the reference point "R" takes a point left of or above the
  // label's corner (EPL2's margins count from it, 0 or more).
  virtual bool ReferenceTakesNegative() const { return false; }
  // Writes a barcode's, line's, box's or graphic's command; EPL2 sends it
  // to the sink.
  virtual void Out(CPrinter& sink, const std::string& text);
  // Writes a field whose value is a printer variable of a form the printer
  // keeps (its command head given, `digits` long); false when the field is
  // none (EPL2 keeps no such forms), to be written as usual. `body`: the
  // field is a text's.
  virtual bool WriteFormField(CPrinter& sink, const std::string& head, size_t digits,
                              const PrnStoredField& stored, bool counter, int step, bool body);
  // A counter field of the form being stored: the declaration of the next
  // counter "C<k>,<digits>,N,<sign><step>,""", the command head with the
  // counter's reference, and its start value queued for after the form's
  // recall. Empty (the job refused) past the last counter.
  std::string CounterField(CPrinter& sink, const std::string& head, size_t digits, int step,
                           const std::string& start);

  Settings settings_;
  // The speed is a ZMIN layout's, from its own speed table.
  bool table_speed_ = false;
  bool storing_form_ = false;
  std::string pending_;
  int counter_ = 0;

 private:
  void ReadLayout0();
  void ReadLayout1();
  void ReadZminLayout(int layout);
  int SelectLayout() const;
};
