// The TPCL generator (CTECPrinter) for TEC and Toshiba printers: commands
// in braces "{...|}", the label size and fine adjustments, numbered barcode
// ("XB") and text ("PC") fields, lines and boxes ("LC"), graphics kept with
// the job and placed inline ("SG"), and the issue command ("XS;I"). It
// works in 0.1 mm: the points it is handed are turned back from dots to
// 0.01 mm by AdjustPoint and written divided by 10.
//
// Field data never changes the command stream. A field whose data holds
// "{", "|" or "}" is written in the language's other framing, ESC ... LF
// NUL, where those are plain data (a printer on its factory setting takes
// either framing command by command). In Code 128 data ">" is written as
// the printer's code ">0" and a control character as ">" and the character
// 64 above it (">1" for DEL). A value holding CR, LF or NUL is refused (the
// job is dropped with a clear reason): neither framing carries them. Every
// command goes to the sink as bytes, so a byte of a graphic or a damaged
// setting never cuts a command short.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/print/prn_graphic_store.h"
#include "engine/print/prn_processor.h"

class CTECPrinter : public CPrnProcessor {
 public:
  CTECPrinter(CMVDocument* document, const PrnDriverEntry* driver);

  struct Settings {
    int fine_adjust = 0;
    int feed_adjust = 0;  // micrometres
    int cut_adjust = 0;
    int backfeed_adjust = 0;
    int no_darkness = 0;
    char ribbon = '\0';
    int darkness_direct = 0;
    int darkness_transfer = 0;
    int feed_on = 0;
    int feed_amount = 0;  // 0.1 mm
    char sensor = '\0';
    char issue_mode = '\0';
    int issue_speed = 0;
    int cutter_on = 0;
    int cut_interval = 0;
    int graphic_mode_byte = 0;
  };

  // Capability 1: 10 dots; capability 2: only Code 39, Code 128,
  // Interleaved 2 of 5, Code 93 and Codabar are printer-drawn; capability
  // 9 (the human-readable line as its own text field): yes.
  int QueryCapability(int type, int kind) override;
  PrinterCounterKind CounterKind() const override { return PrinterCounterKind::kTpclStep; }
  // The driver's layout when the block holds it, else the queue's settings
  // kept in the block (what it does not carry is left to the printer where
  // the language lets it be).
  void BeginJob(bool port_printer) override;
  void WriteSetup(CPrinter& sink) override;
  void IssueLabel(CPrinter& sink, int first_label, int labels_in_row, int quantity, int copies,
                  int print_mode) override;
  // The issue command counts every label in four digits and has no copies:
  // a field's step applies on every label it issues, so a row's copies,
  // which must read alike, are issued one by one.
  static constexpr int kMaxIssueQuantity = 9999;
  IssueLimits MaxIssue() const override { return {0, 1, kMaxIssueQuantity}; }
  // Encodes the graphic in the job's graphic mode and keeps it; sends
  // nothing.
  void DownloadGraphic(CPrinter& sink, const std::string& name, const platform::MonoBitmap& bitmap) override;
  void OffsetToColumn(int& x, int& y, int column) override;
  void HimetricToDots(int& x, int& y) override;
  // Dots back to 0.01 mm.
  void AdjustPoint(int& x, int& y) override;
  LabelPoint GetAnchorPoint(const LabelRect& rect, int rotation) override;
  // Code 128 marker coding to TPCL's ">" codes, with ">", control
  // characters and DEL as their own codes; empty when the value is no
  // Code 128 data.
  std::string ConvertBarcodeData(const std::string& value, int set_type) override;
  void EmitBarcode(CPrinter& sink, int x, int y, const PrnBarcodeField& field, int print_mode) override;
  void EmitTextField(CPrinter& sink, int x, int y, const PrnTextField& field, const std::string& text,
                     int print_mode) override;
  void EmitLine(CPrinter& sink, int x, int y, int width, int height, int way) override;
  void EmitBox(CPrinter& sink, int x, int y, int width, int height, int line_width) override;
  void EmitGraphic(CPrinter& sink, int x, int y, const std::string& name) override;

  std::string SetupText() const;
  // The issue command of a row of `quantity` labels.
  std::string IssueText(int quantity) const;
  // Graphic mode byte to mode number: 0, 16 1, 64 4, 80 5, other 3.
  static int GetGraphicMode(int mode_byte);
  // The graphic data of a mode: 0 and 4 nibbles, 1 and 5 the bytes, 3 the
  // compressed form; empty for another mode or an image too large for the
  // compressed form's length.
  static std::string EncodeGraphic(const platform::MonoBitmap& bitmap, int mode);
  static std::string EncodeGraphicCompressed(const platform::MonoBitmap& bitmap);
  // Rotation digit of a quarter-turn code: 0, 3, 2, 1.
  static int RotationDigit(int rotation);

  const Settings& settings() const { return settings_; }

 private:
  void ReadQueueSettings();
  // Refuses the job when the value cannot stay inside a field; control
  // bytes are let through only where the data has a code for them.
  bool CheckValue(CPrinter& sink, std::string_view value, bool codes_controls) const;
  // A field command: its head (name and parameters up to "=") and data, in
  // braces, or framed by ESC and LF NUL when the data holds a brace or bar.
  static std::string FieldCommand(std::string_view head, std::string_view data);
  // The feed command after the header (`after_issue` false) or after an
  // issue, which undoes it.
  std::string FeedText(bool after_issue) const;

  Settings settings_;
  int text_field_ = 0;
  int barcode_field_ = 0;
  PrnGraphicStore graphics_;
};
