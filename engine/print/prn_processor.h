// The print processor of one document (CPrnProcessor): the base of every
// printer-language generator. The base decides which object goes out how
// and walks the labels; a language class writes the commands for each step
// through the job's byte sink. Every coordinate a language receives is in
// printer dots.
#pragma once

#include <string>

#include "engine/print/job_settings.h"
#include "engine/print/known_drivers.h"
#include "engine/print/printer.h"
#include "engine/print/prn_fields.h"
#include "platform/gdi/mono_bitmap.h"
#include "platform/print/devmode.h"

class CMVDocument;

// The document's formats as a job reads them: resolution, label and page
// geometry in 0.01 mm and the copies of each label.
struct PrnJobFormat {
  int dpix = 203;
  int dpiy = 203;
  int label_width = 0;
  int label_height = 0;
  int columns = 1;
  int column_gap = 0;
  int row_gap = 0;
  int left_margin = 0;  // the label format's left margin
  int page_left = 0;    // the page format's left offset
  int page_top = 0;     // the page format's top offset
  int copies = 1;       // copies of each label or record

  // Columns, at least 1.
  int Columns() const { return columns < 1 ? 1 : columns; }
};

class CPrnProcessor {
 public:
  // document may be null (a job described by its format alone); driver is
  // the known-driver row that identified the printer's language, or null.
  CPrnProcessor(CMVDocument* document, const PrnDriverEntry* driver);
  virtual ~CPrnProcessor() = default;
  CPrnProcessor(const CPrnProcessor&) = delete;
  CPrnProcessor& operator=(const CPrnProcessor&) = delete;

  // Reads the job format from the document's page format and current layer.
  void LoadFormat();

  // The answer to a capability question (type, kind).
  virtual int QueryCapability(int type, int kind);
  // Zeroes the job settings; 0. Languages read the driver's settings here.
  virtual int BeginJob(bool port_printer);
  // The job header; the base writes nothing.
  virtual int WriteSetup(CPrinter& sink);
  // The job trailer; the base writes nothing. 1.
  virtual int FinishJob(CPrinter& sink);
  // One row of labels with its quantity command; the base writes nothing.
  virtual int IssueLabel(CPrinter& sink, int first_label, int labels_in_row, int quantity, int copies,
                         int print_mode);
  // Sends a one-bit graphic to the printer's memory under a name.
  virtual int DownloadGraphic(CPrinter& sink, const std::string& name, const platform::MonoBitmap& bitmap);
  // Moves a point (dots) into label column `column`.
  virtual void OffsetToColumn(int& x, int& y, int column);
  // Converts a point from 0.01 mm to dots with the job's resolution.
  virtual void HimetricToDots(int& x, int& y);
  // Barcode data in the form the language's barcode command takes.
  virtual std::string ConvertBarcodeData(const std::string& value, int set_type);
  // Object commands; the base writes nothing and answers 0.
  virtual int EmitBarcode(CPrinter& sink, int x, int y, const PrnBarcodeField& field, int print_mode);
  virtual int EmitTextField(CPrinter& sink, int x, int y, const PrnTextField& field, const std::string& text,
                            int print_mode);
  virtual int EmitLine(CPrinter& sink, int x, int y, int width, int height, int way);
  virtual int EmitBox(CPrinter& sink, int x, int y, int width, int height, int line_width);
  virtual int EmitGraphic(CPrinter& sink, int x, int y, const std::string& name);
  // The objects of one label in column `column`; filled in by the label
  // loop. The base emits nothing.
  virtual void PrintLabelBody(CPrinter& sink, int label_number, int column, int print_mode);

  CMVDocument* document() const { return document_; }

  PrnJobFormat format;
  JobSettings job;
  platform::DevModeBlock devmode;
  const PrnDriverEntry* driver_entry = nullptr;
  int language = 0;
  int print_mode = 0;

 private:
  CMVDocument* document_ = nullptr;
};
