// The print processor of printers without a command language: it prepares
// the job (objects, scripts, label count) like every processor, but writes
// no commands; the pages go to the printer's own driver as a page
// description (driver_print.h).
#pragma once

#include "engine/print/prn_processor.h"

class CGDIPrinter : public CPrnProcessor {
 public:
  using CPrnProcessor::CPrnProcessor;

  // The driver draws everything: barcodes of any module width up to the
  // resolution's limit, inverse text, colours and round shapes.
  int QueryCapability(int type, int kind) override;
  // Writes nothing and reports false: such a document prints through the
  // page path, never as a command stream.
  bool RunJob(const platform::UString& printer_name, int output_mode) override;
};
