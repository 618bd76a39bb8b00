// The TSPL generator (CTSPLPrinter) and its GPR variant (CGPRPrinter): the
// setup lines from the driver's own settings, one label image per row of
// labels ("CLS" ... "PRINT"), "BARCODE", "TEXT", "BAR", "BOX" and "PUTPCX"
// commands, PCX graphic downloads and printer-side counters
// ("SET COUNTER"). Every command line ends with CR LF.
//
// Field data never changes the command stream: a double quote inside
// quoted data is written as TSPL's "\["]", and a value holding CR, LF or
// NUL is refused (the job is dropped with a clear reason).
//
// Counters are numbered from @0 in every label image, so their numbers stay
// within the printer's range however many rows a job prints.
//
// A document with the stored-form flag is written as a BASIC program the
// printer stores ("DOWNLOAD F,"<name>.BAS"" ... "EOP"): its counters and
// keyboard variables are declared once, typed values read with "INPUT",
// and a TSPL program prints in an endless loop (a GPR program once).
#pragma once

#include <string>
#include <string_view>

#include "engine/print/prn_processor.h"

class CTSPLPrinter : public CPrnProcessor {
 public:
  CTSPLPrinter(CMVDocument* document, const PrnDriverEntry* driver);

  // Before a TSPL printer prints through its driver: clears the driver
  // option of a variant-1 or variant-2 settings block (the variant from the
  // known-driver row, else from the block's header). 0 without a block,
  // else 1. A block that holds job options kept by the printer-settings
  // dialog in its private part is left alone: its private part is ours,
  // not the driver's.
  static int ResetDriverOption(platform::DevModeBlock* block, const PrnDriverEntry* driver);

 private:
  // The settings layout of a block: the known-driver row's variant when
  // there is a row, else 1 or 2 from the block's header, else 0.
  static int SettingsVariant(const platform::DevModeBlock& block, const PrnDriverEntry* driver);

 public:
  // The settings the setup lines are written from, filled by BeginJob.
  struct Settings {
    int keep_speed = 0;
    int speed = 0;  // micrometres per second
    int keep_density = 0;
    int density = 0;
    int keep_ribbon = 0;
    int ribbon = 0;  // 1 on
    int keep_sensing = 0;
    int sensing = 0;       // 0 continuous, 1 gap, 2 black mark
    int post_print = 0;    // 0 all off, 1 tear, 2 peel, 4 cutter, 8 partial cutter, 99 none
    int cut_mode = 0;      // 2 once per batch
    int cut_interval = 0;  // labels
    int keep_offset = 0;
    int offset = 0;  // micrometres
    int keep_shift = 0;
    int shift = 0;  // micrometres
    // A queue's horizontal shift of the image (SHIFT x,y), in dots; sent
    // only when set.
    bool send_left_shift = false;
    int left_shift = 0;
    // A queue's reprint after an error: -1 none sent, 0 SET REPRINT OFF, 1 ON.
    int reprint = -1;
    int gap_offset = 0;
    int mark_height = 0;
    int mark_offset = 0;
    // A queue's gap in micrometres (prn::MediaOfQueue); -1 for a driver's,
    // which is the label format's row gap.
    int queue_gap = -1;
  };

  // Capability 1: 8 dots for EAN/UPC, 10 otherwise; capability 2: the
  // two-dimensional and other symbologies without a TSPL name are
  // graphics; 17 (printer clock): no.
  int QueryCapability(int type, int kind) override;
  PrinterCounterKind CounterKind() const override { return PrinterCounterKind::kTsplCounter; }
  // Kind 18 "RUN "%s.BAS"" (the program's name to be filled in), 19
  // "KILL F,"*"", 20 "AUTO".
  std::string GetProgramCommand(int kind) const override;
  // Zeroes the settings and reads the driver's private settings in the
  // layout its known-driver row or its settings header names, else the
  // queue's settings kept in the block.
  void BeginJob(bool port_printer) override;
  void WriteSetup(CPrinter& sink) override;
  void IssueLabel(CPrinter& sink, int first_label, int labels_in_row, int quantity, int copies,
                  int print_mode) override;
  // "PRINT" takes up to 999,999,999 label sets and copies of each.
  static constexpr int kMaxLabelSets = 999999999;
  IssueLimits MaxIssue() const override { return {kMaxLabelSets, kMaxLabelSets, 0}; }
  // "DOWNLOAD" of the graphic as a PCX image.
  void DownloadGraphic(CPrinter& sink, const std::string& name, const platform::MonoBitmap& bitmap) override;
  void OffsetToColumn(int& x, int& y, int column) override;
  void HimetricToDots(int& x, int& y) override;
  LabelPoint GetAnchorPoint(const LabelRect& rect, int rotation) override;
  // Code 128 marker coding to the "128M" notation: start and switch codes
  // as "!1nn" and "!0nn", a "!" as its own code value.
  std::string ConvertBarcodeData(const std::string& value, int set_type) override;
  void EmitBarcode(CPrinter& sink, int x, int y, const PrnBarcodeField& field, int print_mode) override;
  void EmitTextField(CPrinter& sink, int x, int y, const PrnTextField& field, const std::string& text,
                     int print_mode) override;
  void EmitLine(CPrinter& sink, int x, int y, int width, int height, int way) override;
  void EmitBox(CPrinter& sink, int x, int y, int width, int height, int line_width) override;
  void EmitGraphic(CPrinter& sink, int x, int y, const std::string& name) override;

  // The setup lines as text.
  std::string SetupText() const;
  // TSPL degrees of a quarter-turn code: 0, 270, 180, 90.
  static int GetRotationDegrees(int rotation);
  // "BARCODE x,y,"name",height,readable,degrees,narrow,wide," of a
  // symbology number; `plain128` names Code 128 "128" (raw data typed on
  // the printer) instead of "128M".
  static std::string FormatBarcodeCommand(int rotation, int x, int y, int btype, int narrow, int wide,
                                          int height, bool readable, bool plain128 = false);
  // "128M" data with its control characters written as the code values
  // they stand for (a NUL is left as it is, and refused).
  static std::string EscapeCode128Controls(std::string_view data);
  // A value between double quotes, its quotes written as "\["]".
  static std::string Quoted(std::string_view value);

  const Settings& settings() const { return settings_; }
  // The language's name in the reason a refused value gives.
  virtual const char* LanguageName() const { return "TSPL"; }

 protected:
  // Reads the Europlus layout GPR drivers (and TSPL variant 3) keep.
  void ReadEuroplusLayout();
  // Without a driver's layout (a block shorter than the layout it names,
  // or a queue's block): the settings the queue carries, and no command
  // for any it does not.
  void ReadQueueSettings();
  Settings settings_;
  // A stored program prints in an endless loop (TSPL, not GPR).
  bool loop_ = false;

 private:
  void ReadSeagullLayout(int variant);
  // Writes a field's command with its data: a printer counter, declared
  // first, or the quoted value.
  void WriteField(CPrinter& sink, const std::string& command, const std::string& value, bool counter,
                  int increment, const PrnStoredField& stored);
  // A field's command: to the sink, or to the program's field lines.
  void Out(CPrinter& sink, const std::string& text);

  int counter_ = 0;
  // The program's pieces, from WriteSetup to the IssueLabel that writes
  // them: its header, declarations, input lines and field lines.
  std::string setup_;
  std::string definitions_;
  std::string inputs_;
  std::string fields_;
};

// GPR printers: TSPL with the Europlus settings layout.
class CGPRPrinter : public CTSPLPrinter {
 public:
  CGPRPrinter(CMVDocument* document, const PrnDriverEntry* driver);
  // Reads the Europlus layout for a variant-1 row or a matching header.
  void BeginJob(bool port_printer) override;
  const char* LanguageName() const override { return "GPR"; }
};
