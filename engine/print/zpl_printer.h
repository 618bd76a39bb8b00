// The ZPL II generator (CZPLPrinter): the job header from the printer
// driver's own settings, one ZPL format per row of labels with its quantity
// command, the field commands for barcodes, printer-font text, lines, boxes
// and graphics, the "~DG" graphic download and the job trailer. Everything
// goes to the sink as bytes in the system code page, in the order written.
//
// Field data never changes the command stream: a field whose data holds the
// format prefix "^", the control prefix "~" or the field prefix byte 0x0F is
// sent as field hexadecimal (^FH) with those bytes, and the hexadecimal
// indicator "_" itself, escaped.
//
// Every number a command carries is held in the range the command accepts
// (field origins and sizes 0 to 32000 dots, module widths 1 to 10, ...), so
// a template's absurd size or resolution never sends a negative or wrapped
// coordinate.
#pragma once

#include <string>
#include <string_view>

#include "engine/barcode/symbology.h"
#include "engine/print/prn_processor.h"

class CZPLPrinter : public CPrnProcessor {
 public:
  CZPLPrinter(CMVDocument* document, const PrnDriverEntry* driver);

  // Capability 1 (largest module the printer draws) is 10 dots for every
  // symbology; the rest are the base's.
  int QueryCapability(int type, int kind) override;
  // The emit operations only append commands made from their arguments and
  // the job's settings.
  bool ReplaysObjectCommands() const override { return true; }
  // Notes every data command of text and barcode fields; writes the data
  // command of a text's value, a barcode's line or a Code 128's data.
  void AppendValueField(std::string& out, CDrawObj& object, const platform::UString& value,
                        const std::string& ansi, CPrnObjectReplay::ValueField field) override;
  // "^SN" counts a field's value on the printer.
  PrinterCounterKind CounterKind() const override { return PrinterCounterKind::kZplSerial; }
  // Zeroes the job settings and reads the driver's private settings in the
  // layout its known-driver row or its settings header names. A printer
  // without a known layout keeps its own media type, media tracking, speed
  // and darkness.
  void BeginJob(bool port_printer) override;
  void WriteSetup(CPrinter& sink) override;
  // "^XA^MMC^PH^XZ" for a cutter that cuts once at the end of the job.
  void FinishJob(CPrinter& sink) override;
  void IssueLabel(CPrinter& sink, int first_label, int labels_in_row, int quantity, int copies,
                  int print_mode) override;
  // "^PQ" counts every label, copies included, up to 99,999,999.
  static constexpr int kMaxPrintQuantity = 99999999;
  IssueLimits MaxIssue() const override { return {0, 0, kMaxPrintQuantity}; }
  void DownloadGraphic(CPrinter& sink, const std::string& name, const platform::MonoBitmap& bitmap) override;
  void OffsetToColumn(int& x, int& y, int column) override;
  void HimetricToDots(int& x, int& y) override;
  // The top-left corner of the rectangle whatever the rotation: ZPL turns a
  // field about its origin itself.
  LabelPoint GetAnchorPoint(const LabelRect& rect, int rotation) override;
  // Code 128 marker coding to ZPL invocation codes.
  std::string ConvertBarcodeData(const std::string& value, int set_type) override;
  // The Code 128 data of a field's value in the field's code-set choice.
  std::string Code128Data(const std::string& value, bool gs1, int code_set);
  // The code-set type ConvertBarcodeData takes for a field's choice.
  static int Code128SetType(bool gs1, int code_set);
  // Appends ZPL's field data of a marker-coded Code 128 text
  // (PrepareCode128Text): its start and markers as ZPL's codes, its data
  // characters as they are but '>'. `chars`, when given, are the data
  // characters in place of the text's own, in order (a text coded alike);
  // false when they are not exactly as many.
  static bool AppendMarkedData(std::string& out, std::string_view prepared, const std::string_view* chars);
  void EmitBarcode(CPrinter& sink, int x, int y, const PrnBarcodeField& field, int print_mode) override;
  void EmitTextField(CPrinter& sink, int x, int y, const PrnTextField& field, const std::string& text,
                     int print_mode) override;
  void EmitLine(CPrinter& sink, int x, int y, int width, int height, int way) override;
  void EmitBox(CPrinter& sink, int x, int y, int width, int height, int line_width) override;
  void EmitGraphic(CPrinter& sink, int x, int y, const std::string& name) override;

  // The job header as text.
  std::string SetupText() const;
  // The quantity command that ends a row of labels, as text or appended.
  std::string QuantityText(int quantity, int copies) const;
  void AppendQuantity(std::string& out, int quantity, int copies) const;
  // "~DG" payload of a bitmap: "<bytes>,<bytes per row>," and the rows in
  // hexadecimal, ZPL-compressed when asked.
  static std::string EncodeGraphicData(const platform::MonoBitmap& bitmap, bool compressed);
  // Orientation letter of a quarter-turn code: N, B, I, R.
  static char GetRotationLetter(int rotation);
  // Appends the field origin and barcode command of a printer-drawn linear
  // symbology with the symbology's ZPL command; nothing for a symbology
  // without one.
  static void AppendLinearBarcode(std::string& out, int rotation, int x, int y,
                                  const ZplBarcodeCommand& command, int module, int ratio, int height,
                                  char interpretation);
  // The data command of a field ("^FD...^FS", or "^SN...,n,Y^FS" for a
  // printer-side counter), preceded by "^FH_" with the data escaped when
  // the data holds a ZPL control character.
  static std::string DataCommand(const std::string& data, bool serial, int increment);
  // The same appended to a command text.
  static void AppendDataCommand(std::string& out, std::string_view data, bool serial, int increment);

  // Which private settings layout BeginJob read (0 none, 1 to 3).
  int settings_layout() const { return layout_; }

 private:
  int SelectLayout() const;
  void ReadLayout1();
  void ReadLayout2();
  void ReadLayout3();
  // The print queue's settings (darkness, speed, media, print mode and the
  // label image's offsets) where the commands take them; what the queue
  // does not carry is left to the printer.
  void ReadQueueSettings();

  // Code128Data for a kept barcode's new value (set_type as
  // ConvertBarcodeData takes it), from the marker coding of the value
  // before when the new one is coded alike. Valid until the next call.
  const std::string& SplicedCode128Data(const std::string& value, int set_type);

  int layout_ = 0;
  // The last value SplicedCode128Data coded and its marker coding; valid
  // only for the automatic and the fixed sets.
  struct Code128Coding {
    bool valid = false;
    int set_type = 0;
    std::string value;
    std::string prepared;
  };
  Code128Coding code128_coding_;
  std::string code128_data_;
};
