// Fixtures of the label-language generator tests: a 100 x 70 mm label at
// 203 dpi, the fields the tests emit, and a processor whose label body is
// a number of printer-counter barcodes.
#pragma once

#include <string>

#include "engine/print/prn_fields.h"
#include "engine/print/prn_processor.h"
#include "tests/support/print_job.h"

namespace kvztest {

// A 100 x 70 mm label with a 2 mm gap, one column, 203 dpi.
inline void SetLabelFormat(CPrnProcessor& p) {
  p.format.dpix = p.format.dpiy = 203;
  p.format.label_width = 10000;
  p.format.label_height = 7000;
  p.format.row_gap = 200;
  p.format.columns = 1;
}

// A barcode of 2-dot modules, ratio 3 and 10 mm (80 dots) high.
inline PrnBarcodeField TestBarcode(int btype, const std::string& value) {
  PrnBarcodeField field;
  field.btype = btype;
  field.module_width = 1000;
  field.ratio = 300;
  field.bar_height = 1000;
  field.value = value;
  return field;
}

// Printer font "3" (16 x 24 dots) at a 32 x 72 cell.
inline PrnTextField TestFont(int rotation, const char* code = "3") {
  PrnTextField field;
  field.font_code = code;
  field.rotation = rotation;
  field.cell_width = 32;
  field.cell_height = 72;
  field.base_width = 16;
  field.base_height = 24;
  return field;
}

// A processor of a language whose label body is `fields` Code 39 counter
// barcodes, one below the other, stepping by `step`.
template <class Printer>
class CounterLabels : public Printer {
 public:
  CounterLabels() : Printer(nullptr, nullptr) { SetLabelFormat(*this); }
  int fields = 2;
  int step = 1;
  void PrintLabelBody(CPrinter& sink, int, int, int mode) override {
    PrnBarcodeField field = TestBarcode(1, "0001");
    field.variation = 1;
    field.serial_increment = step;
    for (int i = 0; i < fields; ++i) this->EmitBarcode(sink, 10, 10 + 100 * i, field, mode);
  }
};

// Two rows of one label, 5 labels each, in the counter mode.
inline std::string TwoCounterRows(CPrnProcessor& p) {
  return CaptureSink([&](CPrinter& s) {
           p.IssueLabel(s, 0, 1, 5, 1, kPrintCounter);
           p.IssueLabel(s, 1, 1, 5, 1, kPrintCounter);
         })
      .bytes;
}

// One row of one label in the counter mode.
inline SinkCapture OneCounterRow(CPrnProcessor& p) {
  return CaptureSink([&](CPrinter& s) { p.IssueLabel(s, 0, 1, 1, 1, kPrintCounter); });
}

}  // namespace kvztest
