// The PPLB generator (CPPLPrinter) for Postek printers: EPL2's command set
// with its own label-length, darkness, reference-point and print commands
// ("Q", "H", "R", "W"), Code 128 with fixed code sets, and a row written as
// its barcode, line, box and graphic commands followed by its text lines.
//
// A document with the stored-form flag is stored in the printer as a form
// ("ZS", "FK"/"FS" ... "FE"): its barcodes, lines, boxes and graphics with
// the header, then its texts; counters and typed variables are declared in
// it once, with the prompt the printer shows.
//
// Field data is escaped and refused as in EPL2.
#pragma once

#include <string>
#include <vector>

#include "engine/print/epl_printer.h"

class CPPLPrinter : public CEPLPrinter {
 public:
  CPPLPrinter(CMVDocument* document, const PrnDriverEntry* driver);

  // Capability 1: 4 for EAN/UPC, 200 for PDF417, QR Code and Data Matrix,
  // 8 otherwise; capability 2: PDF417, QR Code and Data Matrix are drawn by
  // the printer, the symbologies PPLB has no command for are graphics;
  // capabilities 13 and 14 (name lengths): 16; the printer's clock prints
  // date and time fields.
  int QueryCapability(int type, int kind) override;
  std::string GetFormName() const override { return "PLFORM"; }
  // The driver's layout when the block holds it, else the queue's settings
  // kept in the block (what it does not carry is left to the printer).
  void BeginJob(bool port_printer) override;
  void WriteSetup(CPrinter& sink) override;
  void IssueLabel(CPrinter& sink, int first_label, int labels_in_row, int quantity, int copies,
                  int print_mode) override;
  // The column offset shared with ZPL and TSPL: the label's left margin
  // counted.
  void OffsetToColumn(int& x, int& y, int column) override;
  // Text lines wait in the row's body lines until its other commands are
  // written.
  void EmitTextField(CPrinter& sink, int x, int y, const PrnTextField& field, const std::string& text,
                     int print_mode) override;
  // PPLB's selectors: Code 128 by code set ("1", "1A", "1B", "1C"), GS1-128
  // "0"; the kind of a Code 128 is 100 + code set, or 110 + code set as
  // GS1-128.
  std::string FormatBarcodeCommand(int rotation, int x, int y, int kind, bool gs1, int narrow, int wide,
                                   int height, bool readable) const override;
  void EmitBarcode(CPrinter& sink, int x, int y, const PrnBarcodeField& field, int print_mode) override;
  // QR Code and Data Matrix stand at their rectangle's top-left corner
  // whatever their rotation; every other barcode at its rotated corner.
  LabelPoint GetBarcodeAnchor(const LabelRect& rect, int rotation, int btype) override;
  // The tag write "RF1" with its data, counter, variable or clock, between
  // the lock commands the tag's settings ask for; in the row's body lines.
  void EmitRfid(CPrinter& sink, const PrnRfidField& field, int print_mode) override;
  // The lock and password commands "RZ" around a tag write: `before` the
  // write (unlocking with the old access password) or after it (the kill
  // password, locking with the new access password). Empty when the job
  // is refused.
  std::string RfidLocks(CPrinter& sink, const PrnRfidField& field, bool before) const;

  std::string SetupText() const;

 protected:
  // Form lines in form mode, else the sink.
  void Out(CPrinter& sink, const std::string& text) override;
  const char* LanguageName() const override { return "PPLB"; }
  bool ReferenceTakesNegative() const override { return true; }
  int QueueDarknessSteps() const override;
  // Whole inches per second.
  int QueueSpeedSelection(int micrometres_per_second) const override;
  // Counters ("C") and typed variables ("V") of the stored form.
  bool WriteFormField(CPrinter& sink, const std::string& head, size_t digits, const PrnStoredField& stored,
                      bool counter, int step, bool body) override;
  // PDF417, QR Code and Data Matrix heads ("b"); the EPL2 head otherwise.
  std::string BarcodeHead(int x, int y, const PrnBarcodeField& field, int kind, int narrow, int wide,
                          int height, const std::string& data) const override;

 private:
  std::vector<std::string> body_lines_;
  std::string form_lines_;
  // The settings came from the queue, not from a driver's layout.
  bool from_queue_ = false;
};
