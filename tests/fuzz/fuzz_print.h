// Printing in the fuzz targets: an opened document's labels as a job of
// its printer language (or a chosen one) into memory, kept short whatever
// the template asks for.
#pragma once

#include <algorithm>
#include <sstream>

#include "engine/document/document.h"
#include "engine/print/document_printer.h"
#include "engine/print/prn_processor.h"

// Prints a few labels of the document into memory through its printer
// language (none: nothing is printed), or through `language` when that is
// not 0. A few labels and copies are enough to reach every walker; the
// template's own counts could ask for millions.
inline void PrintFewLabels(CMVDocument& doc, int language = 0) {
  if (language != 0) SetPrinterLanguage(doc, language);
  CPageFormat& page = doc.m_pageFormat;
  page.m_total = std::clamp(page.m_total, -1, 3);
  page.m_copy = std::clamp(page.m_copy, -1, 2);
  CreatePrinterDriver(doc);
  if (doc.m_processor && DocumentProcessor(doc)->BeginPrint(true)) {
    std::ostringstream out;
    DocumentProcessor(doc)->RunJobToStream(out);
    DocumentProcessor(doc)->EndPrint();
  }
}
